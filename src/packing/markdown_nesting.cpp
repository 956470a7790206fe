#include "packing/markdown_nesting.h"

#include "packing/markdown_bounds.h"

#include <algorithm>
#include <string_view>

namespace tome::markdown {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A list item's marker at line[at]: a bullet, or up to nine digits and a dot or a bracket,
// then a blank or the line's end. Its length, or 0 for none.
std::size_t ListMarker(std::string_view line, std::size_t at) {
    std::size_t end = at;
    if (line[end] == '-' || line[end] == '*' || line[end] == '+') {
        ++end;
    } else {
        while (end < line.size() && end - at < 9 && line[end] >= '0' && line[end] <= '9')
            ++end;
        if (end == at || end == line.size() || (line[end] != '.' && line[end] != ')'))
            return 0;
        ++end;
    }
    return end == line.size() || IsBlank(line[end]) ? end - at : 0;
}

// The length of the quote or list marker at line[at], with the blank that belongs to it.
std::size_t MarkerAt(std::string_view line, std::size_t at, bool& list) {
    std::size_t length = line[at] == '>' ? 1 : ListMarker(line, at);
    list = length > 0 && line[at] != '>';
    if (length > 0 && at + length < line.size() && IsBlank(line[at + length]))
        ++length;
    return length;
}

// The containers a line is inside at most, from its opening: each of its markers opens one,
// and every two columns of its blanks can go on in one of those already open. Cut is where
// the first marker past the limit starts, if one is; KeepList tells whether the last list
// marker from there may still open the last level.
struct LineNesting {
    std::size_t Depth = 0;
    std::size_t Cut = std::string_view::npos;
    bool KeepList = false;
};

LineNesting NestingOf(std::string_view line, std::size_t open) {
    LineNesting nesting;
    std::size_t columns = 0;
    std::size_t markers = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (IsBlank(line[at])) {
            columns += line[at] == '\t' ? 4u : 1u;
            ++at;
            continue;
        }
        bool list = false;
        std::size_t length = MarkerAt(line, at, list);
        if (length == 0)
            break;
        // The last level is kept for a list marker that may come after the cut.
        std::size_t depth = std::min(columns / 2, open) + markers;
        if (depth + 1 >= MaxOpenContainers) {
            nesting.Cut = at;
            nesting.KeepList = depth < MaxOpenContainers;
            break;
        }
        ++markers;
        at += length;
    }
    nesting.Depth = std::min(columns / 2, open) + markers;
    return nesting;
}

// Appends line with its markers from cut on taken out (the last list marker among them kept
// with keepList), a blank after what is kept where its last marker had none. Whether a list
// marker was kept.
bool AppendCutLine(std::string_view line, std::size_t cut, bool keepList, std::string& out) {
    std::size_t at = cut;
    std::string_view lastList;
    for (;;) {
        std::size_t blanks = at;
        while (blanks < line.size() && IsBlank(line[blanks]))
            ++blanks;
        bool list = false;
        std::size_t length = blanks < line.size() ? MarkerAt(line, blanks, list) : 0;
        if (length == 0)
            break;
        if (list && keepList)
            lastList = line.substr(blanks, length);
        at = blanks + length;
    }
    out.append(line.substr(0, cut));
    if (cut == 0 || !IsBlank(line[cut - 1]))
        out += ' ';
    out.append(lastList);
    if (!lastList.empty() && !IsBlank(lastList.back()))
        out += ' ';
    out.append(line.substr(at));
    return !lastList.empty();
}

} // namespace

NestingBounds BoundNesting(std::string& text) {
    NestingBounds bounds;
    std::string out;
    std::size_t copied = 0; // the bytes of text up to here are in out
    std::size_t open = 0;   // the deepest a line has gone, which bounds what is open
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = 0;
        std::string_view line = LineAt(text, at, next);
        std::size_t end = at + line.size();
        LineNesting nesting = NestingOf(line, open);
        if (nesting.Cut != std::string_view::npos) {
            out.append(text, copied, at - copied);
            nesting.Depth += AppendCutLine(line, nesting.Cut, nesting.KeepList, out) ? 1u : 0u;
            copied = end;
            ++bounds.CutLines;
        }
        open = std::max(open, nesting.Depth);
        bounds.Steps += next - at;
        // cmark-gfm walks what is open for the line and for each node the line adds.
        bounds.ParserSteps += (open + 1) * (next - at + 1);
        at = next;
    }
    if (copied != 0) {
        out.append(text, copied);
        text.swap(out);
    }
    return bounds;
}

} // namespace tome::markdown
