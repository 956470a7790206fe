// Telling tome's format, Markdown and a plain text apart, by the name and the directives.
#include "packing/source_format.h"

#include "packing/markdown_reader.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tome {

namespace {

// The directives the README lists, without their "@".
constexpr std::array<std::string_view, 9> DirectiveNames = {
    "title", "scheme", "margin", "output", "menu-style", "heading", "info", "section", "wide",
};

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
    // A suffix longer than the name must be turned away here, since the subtraction below would
    // otherwise step back past the name's first character.
    if (name.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<long>(suffix.size()),
                      [](char a, char b) {
                          // The casts matter for names with bytes above 127: std::tolower is
                          // undefined for a negative char other than EOF.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

} // namespace

std::optional<SourceFormat> SourceFormatNamed(std::string_view word) {
    if (word == "text")
        return SourceFormat::Text;
    if (word == "tome")
        return SourceFormat::Tome;
    if (word == "markdown")
        return SourceFormat::Markdown;
    return std::nullopt;
}

bool IsTomeDirective(std::string_view line) {
    if (!line.starts_with('@'))
        return false;
    line.remove_prefix(1);
    // Stopping at "\r" too lets "@wide\r", from a file with CRLF line ends, give "wide". A lone
    // "@" gives an empty word, which matches no name.
    std::string_view word = line.substr(0, line.find_first_of(" \t\r"));
    return std::find(DirectiveNames.begin(), DirectiveNames.end(), word) != DirectiveNames.end();
}

SourceFormat ChooseSourceFormat(std::string_view name, std::string_view bytes,
                                std::optional<SourceFormat> given) {
    if (given)
        return *given;
    if (IsMarkdownFileName(name))
        return SourceFormat::Markdown;
    if (EndsWithNoCase(name, ".tome"))
        return SourceFormat::Tome;
    // A UTF-8 byte order mark would otherwise stand before an "@" on the first line and hide that
    // directive.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // Only a line that begins with "@" can be a directive: the search skips from one to the
    // next.
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        std::string_view line =
            bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (IsTomeDirective(line))
            return SourceFormat::Tome;
        if (end == std::string_view::npos)
            break;
        // The search starts on the line end itself, not after it, so a directive on the very next
        // line is found. In "a\n@wide", end and next are both 1, and at becomes 2, the place of
        // the "@".
        std::size_t next = bytes.find("\n@", end);
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    return SourceFormat::Text;
}

} // namespace tome
