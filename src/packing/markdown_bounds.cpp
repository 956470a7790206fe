// The bounds before cmark-gfm: a pass over the runs of lines without a blank one (a paragraph
// or a table never spans a blank line), rewriting only the runs past a limit.
#include "packing/markdown_bounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tome::markdown {

namespace {

bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The ASCII punctuation a backslash escapes.
bool IsPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool IsDelimiter(char c) {
    return c == '*' || c == '_' || c == '~';
}

// An image's opener "![" at `at`; "![^" opens no image, as cmark-gfm keeps it for footnotes.
bool IsImageOpener(std::string_view line, std::size_t at) {
    return line[at] == '!' && at + 1 < line.size() && line[at + 1] == '[' &&
           (at + 2 == line.size() || line[at + 2] != '^');
}

bool IsBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), IsWhite);
}

// Whether the run of delimiters [begin, end) of line can open or close nothing: blanks on both
// sides, or an underscore inside a word.
bool IsInert(std::string_view line, std::size_t begin, std::size_t end) {
    char before = begin == 0 ? ' ' : line[begin - 1];
    char after = end == line.size() ? ' ' : line[end];
    if (IsWhite(before) && IsWhite(after))
        return true;
    return line[begin] == '_' && IsAlphanumeric(before) && IsAlphanumeric(after);
}

// A pipe that no backslash precedes, which the table extension takes for a cell's end.
bool IsCellPipe(std::string_view line, std::size_t at) {
    return line[at] == '|' && (at == 0 || line[at - 1] != '\\');
}

std::size_t CellPipes(std::string_view line) {
    std::size_t pipes = 0;
    for (std::size_t i = line.find('|'); i != std::string_view::npos; i = line.find('|', i + 1))
        if (IsCellPipe(line, i))
            ++pipes;
    return pipes;
}

// Whether a line of that many pipes has more than MaxTableColumns cells, whatever its ends.
bool IsWide(std::size_t pipes) {
    return pipes > MaxTableColumns + 1;
}

// The most cell list steps the table extension takes on a line of that many pipes.
std::size_t CellSteps(std::size_t pipes) {
    return (pipes + 1) * (pipes + 1);
}

// The start of line past block quote markers and blanks, and the blanks before it.
std::size_t ContentStart(std::string_view line, std::size_t& blanks) {
    std::size_t at = 0;
    blanks = 0;
    for (; at < line.size() && (line[at] == '>' || line[at] == ' ' || line[at] == '\t'); ++at)
        blanks = line[at] == '>' ? 0 : blanks + 1;
    return at;
}

// A table's delimiter row: pipes, dashes, colons and blanks only, a dash among them.
bool IsDelimiterRow(std::string_view line) {
    std::size_t blanks = 0;
    std::string_view rest = line.substr(ContentStart(line, blanks));
    return rest.find('-') != std::string_view::npos &&
           rest.find_first_not_of("|-: \t\r") == std::string_view::npos;
}

struct Fence {
    char Mark = 0;
    std::size_t Length = 0;
};

// Whether line is in a fenced code block, its fences included; fence is the block open after it.
bool InFence(std::optional<Fence>& fence, std::string_view line) {
    std::size_t blanks = 0;
    std::size_t at = ContentStart(line, blanks);
    char mark = at < line.size() && blanks <= 3 ? line[at] : 0;
    std::size_t end = at;
    while (end < line.size() && line[end] == mark)
        ++end;
    bool isFence = (mark == '`' || mark == '~') && end - at >= 3;
    std::string_view info = line.substr(end);
    if (fence) {
        if (isFence && mark == fence->Mark && end - at >= fence->Length && IsBlankLine(info))
            fence.reset();
        return true;
    }
    if (isFence && (mark == '~' || info.find('`') == std::string_view::npos)) {
        fence = Fence{mark, end - at};
        return true;
    }
    return false;
}

// The counts of a run of lines the limits are checked on.
struct RunShape {
    std::size_t Delimiters = 0; // runs of delimiters that may open or close
    std::size_t Images = 0;     // image openers, each passed over once a link closes
    std::size_t Brackets = 0;   // closing brackets, each a link at most
    std::size_t CellSteps = 0;  // the cell list steps of its lines
    bool Wide = false;          // a line with more than MaxTableColumns cells
};

// The bytes Shape counts or looks past: most of a text is none of them.
constexpr std::array<bool, 256> ShapeBytes = [] {
    std::array<bool, 256> bytes{};
    for (char c : std::string_view("\\*_~]!"))
        bytes[static_cast<unsigned char>(c)] = true;
    return bytes;
}();

// The counts of run; a character a backslash escapes opens and closes nothing.
RunShape Shape(std::string_view run) {
    RunShape shape;
    for (std::size_t at = 0, next = 0; at < run.size(); at = next) {
        std::string_view line = LineAt(run, at, next);
        for (std::size_t i = 0;;) {
            while (i < line.size() && !ShapeBytes[static_cast<unsigned char>(line[i])])
                ++i;
            if (i == line.size())
                break;
            if (line[i] == '\\' && i + 1 < line.size() && IsPunctuation(line[i + 1])) {
                i += 2;
                continue;
            }
            if (IsDelimiter(line[i])) {
                std::size_t end = i;
                while (end < line.size() && line[end] == line[i])
                    ++end;
                if (!IsInert(line, i, end))
                    ++shape.Delimiters;
                i = end;
                continue;
            }
            if (line[i] == ']')
                ++shape.Brackets;
            if (IsImageOpener(line, i))
                ++shape.Images;
            ++i;
        }
        std::size_t pipes = CellPipes(line);
        shape.CellSteps += CellSteps(pipes);
        shape.Wide = shape.Wide || IsWide(pipes);
    }
    return shape;
}

// The runs of backticks on a line and, for each, the next of the same length: a code span.
struct BacktickRun {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t Closer = 0; // the index of the closing run, 0 for none (a closer comes later)
};

std::vector<BacktickRun> BacktickRuns(std::string_view line) {
    std::vector<BacktickRun> runs;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != '`') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] == '`')
            ++end;
        runs.push_back({i, end, 0});
        i = end;
    }
    std::unordered_map<std::size_t, std::size_t> later; // run length to the index of the next
    for (std::size_t k = runs.size(); k-- > 0;) {
        std::size_t length = runs[k].End - runs[k].Begin;
        auto found = later.find(length);
        if (found != later.end())
            runs[k].Closer = found->second;
        later[length] = k;
    }
    return runs;
}

// The rewriting of one run of lines: the delimiters kept so far outside and inside what may be
// code or HTML, against the budget of each.
struct Rewrite {
    bool Emphasis = false;
    std::size_t Budget = 0;
    std::size_t Kept = 0;
    std::size_t RawKept = 0;
};

// What a document has left of the spare steps.
struct Spare {
    std::size_t Walk = SpareDelimiterWalk;
    std::size_t Cells = SpareCellWalk;
};

// Rewrites line into out: with keptCells, its pipes from the KeptTableColumns-th on (a leading
// one not counted) escaped or, with cut, the line cut before them.
void RewriteLine(std::string_view line, bool inFence, bool keptCells, bool cut, Rewrite& rewrite,
                 std::string& out, MarkdownBounds& bounds) {
    std::size_t pipes = 0;
    std::size_t blanks = 0;
    std::size_t leading = ContentStart(line, blanks);
    std::size_t rawEnd = 0;  // the end of the code span or tag the scan is in
    std::size_t closing = 0; // the next '>' from here, or the line's end for none
    std::vector<BacktickRun> runs;
    if (rewrite.Emphasis && !inFence)
        runs = BacktickRuns(line);
    std::size_t nextRun = 0;
    for (std::size_t i = 0; i < line.size();) {
        char c = line[i];
        if (IsCellPipe(line, i)) {
            pipes += i == leading ? 0u : 1u;
            if (pipes >= KeptTableColumns && cut) {
                bounds.CutCells += CellPipes(line.substr(i));
                return;
            }
            if (pipes >= KeptTableColumns && keptCells) {
                out += '\\';
                ++bounds.Escaped;
            }
            out += c;
            ++i;
            continue;
        }
        if (!rewrite.Emphasis || (inFence && !IsDelimiter(c) && !IsImageOpener(line, i))) {
            out += c;
            ++i;
            continue;
        }
        bool raw = inFence || i < rawEnd;
        if (!raw && c == '\\' && i + 1 < line.size() && IsPunctuation(line[i + 1]) &&
            line[i + 1] != '|') {
            out += line.substr(i, 2);
            i += 2;
            continue;
        }
        if (c == '`') {
            while (nextRun < runs.size() && runs[nextRun].Begin < i)
                ++nextRun;
            std::size_t end = i + 1;
            if (nextRun < runs.size() && runs[nextRun].Begin == i) {
                end = runs[nextRun].End;
                if (!raw && runs[nextRun].Closer != 0)
                    rawEnd = runs[runs[nextRun].Closer].End;
            }
            out += line.substr(i, end - i);
            i = end;
            continue;
        }
        if (!raw && c == '<' && i + 1 < line.size() &&
            (std::isalpha(static_cast<unsigned char>(line[i + 1])) != 0 || line[i + 1] == '/' ||
             line[i + 1] == '!' || line[i + 1] == '?')) {
            if (closing <= i) {
                closing = std::min(line.find('>', i), line.size());
                bounds.Steps += closing - i;
            }
            if (closing < line.size())
                rawEnd = closing + 1;
        }
        // An image opener past the budget keeps its '!' and its '[' as text: cmark-gfm walks
        // past every open one each time a link closes.
        if (IsImageOpener(line, i)) {
            out += c;
            if (++(raw ? rewrite.RawKept : rewrite.Kept) > rewrite.Budget) {
                out += '\\';
                ++bounds.Escaped;
            }
            out += '[';
            i += 2;
            continue;
        }
        if (IsDelimiter(c)) {
            std::size_t end = i;
            while (end < line.size() && line[end] == c)
                ++end;
            bool escape = false;
            if (!IsInert(line, i, end))
                escape = ++(raw ? rewrite.RawKept : rewrite.Kept) > rewrite.Budget;
            for (; i < end; ++i) {
                if (escape) {
                    out += '\\';
                    ++bounds.Escaped;
                }
                out += c;
            }
            continue;
        }
        out += c;
        ++i;
    }
}

// Rewrites the run of lines within the limits into out, its delimiters past the budget with
// emphasis; fence is the fenced block open at its start.
void RewriteRun(std::string_view run, const RunShape& shape, bool emphasis,
                std::optional<Fence> fence, Spare& spare, std::string& out,
                MarkdownBounds& bounds) {
    Rewrite rewrite;
    rewrite.Emphasis = emphasis;
    rewrite.Budget =
        std::min(DelimiterWalkPerByte * run.size() / std::max<std::size_t>(shape.Brackets, 1),
                 MaxKeptDelimiters);
    bool keptAbove = false;
    std::size_t cellSteps = 0;
    std::size_t start = out.size();
    for (std::size_t at = 0, next = 0; at < run.size(); at = next) {
        std::string_view line = LineAt(run, at, next);
        bool inFence = InFence(fence, line);
        std::size_t pipes = CellPipes(line);
        bool kept = shape.Wide && pipes > KeptTableColumns;
        if (kept && inFence && CellSteps(pipes) <= spare.Cells) {
            spare.Cells -= CellSteps(pipes);
            kept = false;
        }
        // A delimiter row under a row cut to its cells is cut to the same cells, the table
        // kept; elsewhere a backslash would end the delimiter row, which is then text.
        bool cut = kept && keptAbove && !inFence && IsDelimiterRow(line);
        keptAbove = kept;
        cellSteps += CellSteps(kept ? KeptTableColumns : pipes);
        RewriteLine(line, inFence, kept, cut, rewrite, out, bounds);
        out += run.substr(at + line.size(), next - at - line.size());
    }
    // The walks are bounded from the text cmark-gfm is given, what was escaped left out.
    RunShape given = Shape(std::string_view(out).substr(start));
    bounds.ParserSteps += (given.Delimiters + given.Images) * given.Brackets + cellSteps;
    bounds.Steps += run.size() + (out.size() - start);
}

} // namespace

std::string_view LineAt(std::string_view text, std::size_t at, std::size_t& next) {
    // The line feed is looked for first, then a carriage return before it (find_first_of
    // would look for each byte among the two), a window at a time so that a text whose
    // lines a carriage return alone ends is not searched to its end for each line.
    constexpr std::size_t Window = 1024;
    std::size_t end = std::min(at, text.size());
    while (end < text.size()) {
        std::size_t size = std::min(text.size() - end, Window);
        const char* from = text.data() + end;
        const void* feed = std::memchr(from, '\n', size);
        std::size_t stop =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - from) : size;
        if (const void* cr = std::memchr(from, '\r', stop)) {
            end += static_cast<std::size_t>(static_cast<const char*>(cr) - from);
            break;
        }
        end += stop;
        if (feed)
            break;
    }
    next = end;
    if (next < text.size())
        next += text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2u : 1u;
    return text.substr(at, end - at);
}

MarkdownBounds BoundMarkdown(std::string& text) {
    MarkdownBounds bounds;
    std::string out;
    std::size_t copied = 0; // the bytes of text up to here are in out
    std::optional<Fence> fence;
    Spare spare;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = 0;
        std::string_view line = LineAt(text, at, next);
        bounds.Steps += next - at;
        if (IsBlankLine(line)) {
            at = next;
            continue;
        }
        std::size_t begin = at;
        std::optional<Fence> fenceAtStart = fence;
        for (; at < text.size() && !IsBlankLine(line); line = LineAt(text, at, next)) {
            InFence(fence, line);
            at = next;
        }
        std::string_view run = std::string_view(text).substr(begin, at - begin);
        RunShape shape = Shape(run);
        bounds.Steps += run.size();
        std::size_t walk = (shape.Delimiters + shape.Images) * shape.Brackets;
        bool emphasis = walk > DelimiterWalkPerByte * run.size();
        if (emphasis && walk <= spare.Walk) {
            spare.Walk -= walk;
            emphasis = false;
        }
        if (!emphasis && !shape.Wide) {
            bounds.ParserSteps += walk + shape.CellSteps;
            continue;
        }
        out.append(text, copied, begin - copied);
        RewriteRun(run, shape, emphasis, fenceAtStart, spare, out, bounds);
        copied = at;
    }
    if (copied != 0) {
        out.append(text, copied);
        text.swap(out);
    }
    return bounds;
}

} // namespace tome::markdown
