// Reads a tome source document into a wide document: the same directives, style marks and
// lines as ReadSource, with the text kept as Unicode (UTF-8 in NFC) under the wide limits.
#pragma once

#include "packing/source_reader.h"
#include "packing/wide_image_writer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// Reads source (the bytes of file fileName) into document as ReadSource reads it, but keeps
// every character: styles, tabs and the hidden mark become the wide image's elements, a tilde
// stays "~", a code page 437 source (options.Encoding) is read as its glyphs, and a C0 control
// or DEL is kept as the glyph that the classic screen shows for it. Labelled sections become
// level-1 menu entries. Warnings are appended to warnings; returns the first error, with the
// wide limits checked (docs/WIDE-IMAGE.md).
std::optional<Diagnostic> ReadWideSource(std::string_view fileName, std::string_view source,
                                         const SourceOptions& options, WideDocument& document,
                                         std::vector<Diagnostic>& warnings);

// Reads source, a plain text, verbatim into document (see ReadSourceAs), under the wide
// limits: a form feed becomes a rule line, a line wider than a wide line is folded.
std::optional<Diagnostic> ReadWidePlainText(std::string_view fileName, std::string_view source,
                                            const SourceOptions& options, WideDocument& document);

// Decodes text (UTF-8, characters only: no style marks) into out as a text line of a wide
// source keeps its characters: composed (NFC), a control as its glyph (see ReadWideSource), a
// tab as U+0009. column is the column of its first character, for messages; the "?"s written
// and the limit an error meets are added to tally.
std::optional<Diagnostic> KeepWideCharacters(std::string_view text, std::size_t line,
                                             std::size_t column, const SourceOptions& options,
                                             std::u32string& out, ConversionTally& tally);

// The default title of a wide document: the file name without its folder and extension, at
// most MaxWideTitleColumns columns, in NFC, a control or a byte that is no UTF-8 as "?".
std::string WideTitleFromFileName(std::string_view fileName);

} // namespace tome
