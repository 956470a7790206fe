// Reads Markdown into a wide document: Unicode kept, headings of levels 1 to 3 in the menu,
// labels up to the wide limit, no line cut.
#pragma once

#include "packing/markdown_reader.h"
#include "packing/wide_image_writer.h"

#include <optional>
#include <string_view>

namespace tome {

// Reads the Markdown source (the bytes of file fileName) into document under the wide limits
// (docs/WIDE-IMAGE.md), what it left out counted in counts. Returns the first error.
std::optional<Diagnostic> ReadWideMarkdown(std::string_view fileName, std::string_view source,
                                           const SourceOptions& options, WideDocument& document,
                                           MarkdownCounts& counts);

} // namespace tome
