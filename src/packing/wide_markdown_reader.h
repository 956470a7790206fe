// Reads Markdown into a wide document: Unicode kept, headings of levels 1 to 3 in the menu,
// labels up to the wide limit, no line cut.
#pragma once

#include "packing/markdown_reader.h"
#include "packing/wide_image_writer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

// Reads the Markdown source (the bytes of file fileName) into document under the wide limits
// (docs/WIDE-IMAGE.md), what it left out counted in counts: the same walk as ReadMarkdown,
// each character kept (in NFC), code, strikethrough, links and rules as elements, headings of
// levels 1 to 3 as sections and menu entries (the first of level 1 the title), labels cut
// with "…" past MaxWideLabelColumns, code and table lines whole up to MaxWideLineColumns.
// Returns the first error; the "?"s that --lossy wrote are counted in counts too.
std::optional<Diagnostic> ReadWideMarkdown(std::string_view fileName, std::string_view source,
                                           const SourceOptions& options, WideDocument& document,
                                           MarkdownCounts& counts);

// ReadWideMarkdown with a text larger than pieceSize parsed in pieces of about that size.
std::optional<Diagnostic> ReadWideMarkdown(std::string_view fileName, std::string_view source,
                                           const SourceOptions& options, WideDocument& document,
                                           MarkdownCounts& counts, std::size_t pieceSize);

// A field of the wide image (a title, a label): text (UTF-8 in NFC) as it is when it takes at
// most columns columns and MaxWideFieldBytes bytes, else cut before a character (its marks
// kept with it) and ended with "…" within both.
std::string CutWideField(std::string_view text, std::size_t columns);

} // namespace tome
