// The cuts of a large Markdown text: after a blank line, before a line at column 0 that only
// a new block can take, outside what a blank line does not end (fenced code, HTML blocks).
#include "packing/markdown_pieces.h"

#include <array>
#include <cstdint>

namespace tome::markdown {

namespace {

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Whether line starts a paragraph or heading that nothing before a blank line continues:
// not indented, and no list marker, quote, table row, setext underline, fence, HTML or
// definition can start with its first byte.
bool StartsFresh(std::string_view line) {
    if (line.empty())
        return false;
    auto c = static_cast<std::uint8_t>(line[0]);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#' || c >= 0x80;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != start[i])
            return false;
    }
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
        if (StartsWithNoCase(text.substr(at), part))
            return true;
    return false;
}

// The HTML blocks that a blank line does not end, by the text that ends them.
enum HtmlKind : std::size_t { RawText, Comment, Instruction, Declaration, Data, HtmlKinds };

struct Scan {
    char Fence = 0; // the fence character of an open fenced code block, 0 for none
    std::size_t FenceLength = 0;
    std::array<bool, HtmlKinds> Html{};
};

bool HtmlOpen(const Scan& scan) {
    for (bool open : scan.Html)
        if (open)
            return true;
    return false;
}

// Follows the fences and the HTML blocks that a blank line does not end through one line.
// Lines inside a quote or list are taken as top-level ones: the guess only has to be right
// where a cut is made, and the reader checks the piece's last block there.
void Follow(Scan& scan, std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && indent < 4 && line[indent] == ' ')
        ++indent;
    if (indent >= 4 || (indent < line.size() && line[indent] == '\t'))
        return;
    std::string_view rest = line.substr(indent);
    auto run = [&](char c) {
        std::size_t n = 0;
        while (n < rest.size() && rest[n] == c)
            ++n;
        return n;
    };
    if (scan.Fence != 0) {
        std::size_t n = run(scan.Fence);
        if (n >= scan.FenceLength && IsBlankLine(rest.substr(n)))
            scan.Fence = 0;
        return;
    }
    for (char c : {'`', '~'}) {
        std::size_t n = run(c);
        if (n >= 3 && (c == '~' || rest.find('`', n) == std::string_view::npos)) {
            scan.Fence = c;
            scan.FenceLength = n;
            return;
        }
    }
    if (rest.starts_with('<')) {
        for (std::string_view tag : {"<script", "<pre", "<style", "<textarea"})
            if (StartsWithNoCase(rest, tag))
                scan.Html[RawText] = true;
        if (rest.starts_with("<!--"))
            scan.Html[Comment] = true;
        else if (rest.starts_with("<![CDATA["))
            scan.Html[Data] = true;
        else if (rest.starts_with("<!"))
            scan.Html[Declaration] = true;
        if (rest.starts_with("<?"))
            scan.Html[Instruction] = true;
    }
    if (scan.Html[RawText])
        for (std::string_view tag : {"</script>", "</pre>", "</style>", "</textarea>"})
            if (ContainsNoCase(line, tag))
                scan.Html[RawText] = false;
    if (scan.Html[Comment] && line.find("-->") != std::string_view::npos)
        scan.Html[Comment] = false;
    if (scan.Html[Instruction] && line.find("?>") != std::string_view::npos)
        scan.Html[Instruction] = false;
    if (scan.Html[Declaration] && line.find('>') != std::string_view::npos)
        scan.Html[Declaration] = false;
    if (scan.Html[Data] && line.find("]]>") != std::string_view::npos)
        scan.Html[Data] = false;
}

} // namespace

Pieces CutPieces(std::string_view text, std::size_t pieceSize) {
    Pieces pieces{{0}, {}};
    if (text.size() <= pieceSize)
        return pieces;
    // The cuts count lines by their line feeds, so a text with a line that a carriage return
    // alone ends is read whole.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return pieces;
    Scan scan;
    bool blankBefore = true;
    bool inDefinition = false;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size(); ++lineNumber) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(at, end - at);
        bool blank = IsBlankLine(line);
        bool quiet = scan.Fence == 0 && !HtmlOpen(scan);
        if (blankBefore && quiet && at > 0 && at - pieces.Starts.back() >= pieceSize &&
            StartsFresh(line))
            pieces.Starts.push_back(at);
        if (blank) {
            inDefinition = false;
        } else if (inDefinition) {
            pieces.Definitions.back().End = std::min(end + 1, text.size());
            pieces.Definitions.back().LastLine = lineNumber + 1;
        } else if (blankBefore && quiet && line.find_first_not_of(' ') < 4 &&
                   line[line.find_first_not_of(' ')] == '[') {
            inDefinition = true;
            pieces.Definitions.push_back(
                {at, std::min(end + 1, text.size()), lineNumber + 1, lineNumber + 1});
        }
        Follow(scan, line);
        blankBefore = blank;
        at = end + 1;
    }
    // Every "]:" must stand in a block taken for definitions, none of them a footnote's.
    std::erase_if(pieces.Definitions, [&](const Definition& d) {
        return text.substr(d.Begin, d.End - d.Begin).find("]:") == std::string_view::npos;
    });
    std::size_t next = 0;
    for (std::size_t at = text.find("]:"); at != std::string_view::npos;
         at = text.find("]:", at + 1)) {
        while (next < pieces.Definitions.size() && pieces.Definitions[next].End <= at)
            ++next;
        if (next == pieces.Definitions.size() || pieces.Definitions[next].Begin > at)
            return Pieces{{0}, {}};
    }
    for (const Definition& d : pieces.Definitions)
        if (text.substr(d.Begin, d.End - d.Begin).find("[^") != std::string_view::npos)
            return Pieces{{0}, {}};
    if (pieces.Starts.size() == 1)
        pieces.Definitions.clear();
    return pieces;
}

} // namespace tome::markdown
