// The one rule that tells how a source is read: tome's own format, Markdown or a plain text.
// tome FILE, --follow and tome-pack all ask it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tome {

enum class SourceFormat : std::uint8_t {
    Text,     // a plain text, read verbatim: no directive, no style mark
    Tome,     // tome-pack's own format: directives and style marks
    Markdown, // CommonMark through cmark-gfm
};

// The format a --format word names ("text", "tome", "markdown"), or nothing.
std::optional<SourceFormat> SourceFormatNamed(std::string_view word);

// Whether line (without its line end) is a directive of tome's format: "@" and one of the
// directive names, then the end, a blank or a tab. "@@..." and "@{u}" are none.
bool IsTomeDirective(std::string_view line);

// How the source named name with the given bytes is read: as given when given is set; else
// Markdown for a name ending in .md or .markdown, tome's format for one ending in .tome or
// for bytes with a directive line, and a plain text for anything else.
SourceFormat ChooseSourceFormat(std::string_view name, std::string_view bytes,
                                std::optional<SourceFormat> given = std::nullopt);

} // namespace tome
