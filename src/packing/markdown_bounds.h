// Bounds on the Markdown source before cmark-gfm parses it: table rows cut to a number of
// cells and emphasis delimiters past a budget kept as literal characters, so that the parser's
// linked lists stay short and its work grows with the source, not with its square.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome::markdown {

// A stored line shows at most 63 columns of a table (each takes a bar, two blanks and a
// character); the rows of a table with a row of more cells keep KeptTableColumns cells.
constexpr std::size_t MaxTableColumns = 63;
// The cells such a row keeps, the rest kept as text of the last: seven short columns leave
// the last about half of an 80-column screen.
constexpr std::size_t KeptTableColumns = 8;

// In a run of lines without a blank one, the emphasis delimiters and image openers times the
// links stay within this many per byte of the run: cmark-gfm walks its delimiter stack and its
// open image openers again for each link.
constexpr std::size_t DelimiterWalkPerByte = 8;
// A run past that keeps at most this many delimiters, a stack the processor's cache holds.
constexpr std::size_t MaxKeptDelimiters = 4096;
// The steps a document may walk past the budget on its runs dense with links and emphasis
// before they are bounded, so that the odd busy paragraph reads as it is.
constexpr std::size_t SpareDelimiterWalk = std::size_t{1} << 22;
// The cell steps the lines of fenced code under a wide line may take and be left as they are:
// cmark-gfm finds no table in code, but a fence may be none in a block this pass cannot see.
constexpr std::size_t SpareCellWalk = std::size_t{1} << 22;

// The line at `at` of text without its ending (a line feed, a carriage return or both, as
// cmark-gfm ends lines), and where the next one starts.
std::string_view LineAt(std::string_view text, std::size_t at, std::size_t& next);

// What the bounds did to the source and the work they left for cmark-gfm.
struct MarkdownBounds {
    std::size_t Steps = 0;       // the pass's units of work: bytes looked at
    std::size_t ParserSteps = 0; // the most cmark-gfm's delimiter and cell list walks take
    std::size_t Escaped = 0;     // delimiters, brackets and pipes given a backslash, kept as text
    std::size_t CutCells = 0;    // cells of dashes cut from table delimiter rows
};

// Bounds the Markdown source text in place: in a run of lines with a line of more than
// MaxTableColumns cells, the pipes past KeptTableColumns of each line are escaped (a delimiter
// row under such a line is cut to the same cells instead, losing only its dashes), and in a run
// with more delimiters and image openers than the budget allows, the later ones are escaped (an
// image opener's '['). Text within
// the limits is left as it is, not copied.
MarkdownBounds BoundMarkdown(std::string& text);

} // namespace tome::markdown
