// Case-blind search over the expanded lines of a range, one match per line.
#include "search/search.h"

#include "dialogs/prompt_dialogs.h"
#include "page/page_drawing.h"
#include "page/schemes.h"
#include "screen/line_editor.h"
#include "support/char_width.h"
#include "support/whole_number.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace tome {

namespace {

constexpr std::string_view TextPrompt = "Text to find: ";
constexpr std::string_view ScopeQuestion = " <G>lobal or <L>ocal search? ";
constexpr std::string_view SearchingNotice = " Searching (    ) ";
constexpr int ProgressColumn = 13; // the four columns between the notice's parentheses
constexpr int ProgressEvery = 80;  // lines between two keyboard polls and progress figures
// A scan shorter than this is over before anyone could read its notice, so nothing of it is
// sent to the terminal; a longer one shows its figure at most this often.
constexpr std::uint64_t NoticeDelayMs = 50;
constexpr std::uint64_t ProgressIntervalMs = 100;
constexpr int MatchRow = 12;
constexpr int FieldWidth = 37; // the columns of the text field, as every prompt's
constexpr unsigned FailureMessageMs = 1500;

constexpr std::string_view GlobalFailure = "- Global search unsuccessful -";
constexpr std::string_view LocalFailure = "- Local search unsuccessful -";
constexpr std::string_view RepeatGlobalFailure = "- Repeat (global) search unsuccessful -";
constexpr std::string_view RepeatLocalFailure = "- Repeat (local) search unsuccessful -";

// The Horspool shift of every byte value for one key of two or more bytes.
struct ShiftTable {
    std::array<std::uint8_t, 256> Shift;
};

ShiftTable MakeShiftTable(std::string_view key) {
    ShiftTable table;
    std::size_t m = key.size();
    table.Shift.fill(static_cast<std::uint8_t>(m));
    for (std::size_t j = 1; j <= m - 1; ++j)
        table.Shift[static_cast<std::uint8_t>(key[j - 1])] = static_cast<std::uint8_t>(m - j);
    table.Shift[static_cast<std::uint8_t>(key[m - 1])] = 0;
    return table;
}

// The search proper; `table` belongs to key (used only when key has two or more bytes).
int FindWithTable(std::string_view key, const ShiftTable& table, std::string_view text) {
    std::size_t m = key.size();
    std::size_t n = text.size();
    if (m == 0 || n == 0)
        return 0;
    if (m == 1) {
        std::size_t p = text.find(key[0]);
        return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
    }
    if (n < m)
        return 0;
    // e is the 0-based index of the window's last byte.
    for (std::size_t e = m - 1; e < n;) {
        std::uint8_t s = table.Shift[static_cast<std::uint8_t>(text[e])];
        if (s != 0) {
            e += s;
            continue;
        }
        std::size_t k = m;
        while (k > 0 && key[k - 1] == text[e - (m - k)])
            --k;
        if (k == 0)
            return static_cast<int>(e - m + 2);
        ++e;
    }
    return 0;
}

// The case folding of the search alone: a to z as A to Z, and each code page 437 letter that
// has both cases as its capital. The key loop's upper-casing stays a to z, so that no scan
// code turns into another key.
struct CaseFolding {
    std::array<std::uint8_t, 256> Fold;
    constexpr CaseFolding() : Fold() {
        for (std::size_t c = 0; c < Fold.size(); ++c)
            Fold[c] = UpperCaseChar(static_cast<std::uint8_t>(c));
        constexpr std::uint8_t Pairs[][2] = {
            {130, 144}, // e acute
            {129, 154}, // u diaeresis
            {164, 165}, // n tilde
            {145, 146}, // ae
            {134, 143}, // a ring
            {135, 128}, // c cedilla
            {148, 153}, // o diaeresis
            {132, 142}, // a diaeresis
        };
        for (const auto& pair : Pairs)
            Fold[pair[0]] = pair[1];
    }
};
constexpr CaseFolding Folding;

std::uint8_t FoldCase(std::uint8_t c) {
    return Folding.Fold[c];
}

// The document's byte expansions with the search's case folding applied, so that a line is
// expanded and folded in one pass.
LineExpansions FoldedExpansions(const DocumentImage& image) {
    LineExpansions expansions = ExpansionsOf(image);
    for (ByteExpansions* table : {&expansions.Phrased, &expansions.Literal})
        for (auto& text : table->Text)
            for (std::uint8_t& c : text)
                c = FoldCase(c);
    return expansions;
}

// The stored bytes whose expansion holds the key's rarest byte: the one that the fewest
// stored byte values can show, so that most lines without a match are passed over without
// being expanded. None for an empty key.
std::optional<StoredByteSets> KeyFilter(const LineExpansions& expansions, std::string_view key) {
    if (key.empty())
        return std::nullopt;
    const std::pair<const ByteExpansions*, bool> tables[] = {{&expansions.Phrased, false},
                                                             {&expansions.Literal, true}};
    // How many stored byte values, in either kind of line, show each byte.
    std::array<unsigned, 256> holders{};
    for (auto [table, literal] : tables)
        for (std::size_t c = 0; c < 256; ++c) {
            auto begin = table->Text[c].begin();
            for (auto b = begin; b != begin + table->Length[c]; ++b)
                if (std::find(begin, b, *b) == b) // each byte once an expansion
                    ++holders[*b];
        }
    auto rarest = static_cast<std::uint8_t>(key[0]);
    for (char b : key)
        if (holders[static_cast<std::uint8_t>(b)] < holders[rarest])
            rarest = static_cast<std::uint8_t>(b);
    StoredByteSets sets;
    for (auto [table, literal] : tables)
        for (std::size_t c = 0; c < 256; ++c) {
            auto begin = table->Text[c].begin();
            auto end = begin + table->Length[c];
            (literal ? sets.Literal : sets.Phrased)[c] = std::find(begin, end, rarest) != end;
        }
    return sets;
}

// Asks for a classic document's text and folds its key. False after Esc.
bool AskClassicText(Page& page, SearchState& search) {
    std::optional<std::string> text = PromptText(page, TextPrompt, search.SearchText.View());
    if (!text)
        return false;
    search.SearchText.Assign(*text);
    search.SearchKey.Assign(search.SearchText.View());
    for (std::size_t i = 0; i < search.SearchKey.Size(); ++i)
        search.SearchKey[i] = FoldCase(search.SearchKey[i]);
    return true;
}

// Asks for a wide document's text, in any script, as PromptText asks, and folds its key once
// for the whole scan. False after Esc.
bool AskWideText(Page& page, SearchState& search) {
    ScreenState& screen = page.Screen;
    screen.CurrentAttr = page.View.PromptColour;
    std::string prompt = " ";
    prompt.append(TextPrompt);
    std::string text = search.WideSearchText;
    Key last = EditUtf8Line(screen, page.Keyboard, 1, ScreenRows(page), FieldWidth, prompt, text);
    CursorOff(screen);
    ResetCurrentAttr(page);
    DrawTopBar(page);
    if (IsPlain(last, KeyEsc) || last == EndKey)
        return false;
    search.WideSearchText = text;
    FoldForSearch(search.WideSearchText, search.WideKey);
    return true;
}

// Asks for the text and the scope and sets the range. False when the reader pressed Esc.
bool AskSearch(Page& page, SearchState& search, LineRange& range) {
    if (!(IsWide(page) ? AskWideText(page, search) : AskClassicText(page, search)))
        return false;

    std::string question(ScopeQuestion);
    question.append(search.GlobalSearch ? "G " : "L ");
    std::uint8_t answer = AskChoice(page, question, "GL", true, page.View.PromptColour);
    if (answer != KeyEsc)
        search.GlobalSearch = answer == 'G';

    // The range follows the scope in force, also after Esc, so a repeat can use it.
    if (search.GlobalSearch) {
        range.First = 1;
        range.Last = LineCount(page);
    } else {
        range = SectionRange(page, page.View.FirstShownLine);
    }
    return answer != KeyEsc;
}

// The share of the range before `line`, in whole percent rounded half up; 0 above the range.
unsigned ProgressFigure(std::int64_t line, const LineRange& range) {
    std::int64_t done = line - range.First;
    std::int64_t count = std::int64_t{range.Last} - range.First + 1;
    if (done <= 0 || count <= 0)
        return 0;
    return PercentHalfUp(static_cast<unsigned>(done), static_cast<unsigned>(count));
}

// Gives MatchColour to the cells on which the page drawing shows characters `position` to
// `position + length - 1` (from 1) of line n's expanded text, drawn on `row`. That text holds
// neither style codes nor hidden marks, so its character i stands in display column
// LeftMargin + i, as DrawLine puts it; characters scrolled off either edge get no mark.
void MarkMatch(Page& page, std::uint16_t n, int row, int position, int length) {
    const ViewState& view = page.View;
    if (n == 0 || n > LineCount(page) || length <= 0)
        return;
    for (int i = position - 1; i < position - 1 + length; ++i) {
        int col = LeftMargin(page.Image) + i - view.ColumnOffset + 1;
        if (col >= 1 && col <= page.Screen.Columns)
            PaintAttr(page.Screen, col, row, view.MatchColour, 1);
    }
}

// Puts line near the middle row (the top rows at the document's start) and gives its row.
int PlaceMatchLine(ViewState& view, std::uint32_t line) {
    if (line <= MatchRow - 2) {
        SetFirstShownLine(view, 1);
        return static_cast<int>(line) + 1;
    }
    SetFirstShownLine(view, line - (MatchRow - 2));
    return MatchRow;
}

void ShowMatch(Page& page, SearchState& search, std::uint16_t line, int position) {
    search.FoundLine = line;
    int row = PlaceMatchLine(page.View, line);
    RedrawText(page);
    if (row <= ScreenRows(page) - 1)
        MarkMatch(page, line, row, position, static_cast<int>(search.SearchText.Size()));
    DrawTopBar(page);
}

// The display columns [Begin, End) of a match, the margin counted.
struct ColumnSpan {
    int Begin = 0, End = 0;
};

// The column offset that shows span: the offset in force when the span shows whole at it,
// else 0 when the span fits on the first screen, else the least move that shows it (its
// start at the left edge for a span wider than the row).
int OffsetShowing(ColumnSpan span, int offset, int columns) {
    if (span.Begin >= offset && span.End <= offset + columns)
        return offset;
    if (span.End <= columns)
        return 0;
    if (span.Begin < offset || span.End - span.Begin > columns)
        return span.Begin;
    return span.End - columns;
}

// Shows the match at bytes `match` of line's plain text `plain`: the line near the middle
// row, the view moved sideways where the match lies beyond it, and MatchColour on every cell
// of the characters it covers (both cells of a wide one), tabs counted as eight columns.
void ShowWideMatch(Page& page, SearchState& search, std::uint32_t line, std::string_view plain,
                   ByteRange match) {
    ViewState& view = page.View;
    search.FoundLine = line;
    int begin = PageMargin(page) + TextColumns(plain.substr(0, match.Begin));
    ColumnSpan span{begin, begin + TextColumns(plain.substr(match.Begin, match.End - match.Begin))};
    int offset = OffsetShowing(span, view.ColumnOffset, page.Screen.Columns);
    view.ColumnOffset = static_cast<std::uint16_t>(std::min(offset, 0xFFFF));
    int row = PlaceMatchLine(view, line);
    RedrawText(page);
    if (row <= ScreenRows(page) - 1) {
        for (int d = span.Begin; d < span.End; ++d) {
            int col = d - view.ColumnOffset + 1;
            if (col >= 1 && col <= page.Screen.Columns)
                PaintAttr(page.Screen, col, row, view.MatchColour, 1);
        }
    }
    DrawTopBar(page);
}

void ReportFailure(Page& page, const SearchState& search, bool repeat) {
    std::string_view message;
    if (repeat)
        message = search.GlobalSearch ? RepeatGlobalFailure : RepeatLocalFailure;
    else
        message = search.GlobalSearch ? GlobalFailure : LocalFailure;
    ClearBottomBar(page.Screen, page.View.TextColour);
    CentreColours(page.Screen, 1, page.Screen.Columns, ScreenRows(page), 14, 0, message);
    // The first key ends the wait and stays queued for the key loop.
    WaitMillisecondsOrKey(page.Screen, FailureMessageMs);
    DrawTopBar(page);
}

enum class ScanEnd { Found, Stopped, Failed };

// Runs matchLine on each line of range from `line` on, until it shows a match (true), with
// the notice, the progress figure and Esc read every ProgressEvery lines. At the range's end,
// moreLines may make it longer (the lines of a text still being counted).
template <class MatchLine, class MoreLines>
ScanEnd ScanLines(Page& page, LineRange& range, std::int64_t line, MatchLine matchLine,
                  MoreLines moreLines) {
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;
    // The notice and the figures go into the cells at once, but reach the terminal only once
    // the scan has run NoticeDelayMs, then every ProgressIntervalMs.
    WriteAt(screen, 1, ScreenRows(page), view.PromptColour, SearchingNotice);
    std::uint32_t layout = screen.Layouts;
    std::uint64_t nextShow = ClockMilliseconds(screen) + NoticeDelayMs;
    for (; line <= range.Last || (line == std::int64_t{range.Last} + 1 && moreLines(range));
         ++line) {
        if (line % ProgressEvery == 0) {
            if (EscPressed(screen)) {
                DrawTopBar(page);
                RedrawText(page);
                return ScanEnd::Stopped;
            }
            if (screen.Layouts != layout) { // a new screen size: the notice on its bottom row
                WriteAt(screen, 1, ScreenRows(page), view.PromptColour, SearchingNotice);
                layout = screen.Layouts;
            }
            WriteAt(screen, ProgressColumn, ScreenRows(page), view.PromptColour,
                    NumberText(ProgressFigure(line, range), 3) + "%");
            if (std::uint64_t now = ClockMilliseconds(screen); now >= nextShow) {
                PresentScreen(screen);
                nextShow = now + ProgressIntervalMs;
            }
        }
        if (matchLine(line))
            return ScanEnd::Found;
    }
    return ScanEnd::Failed;
}

ScanEnd SearchClassic(Page& page, SearchState& search, LineRange& range, std::int64_t line) {
    std::string_view key = search.SearchKey.View();
    ShiftTable table = key.size() >= 2 ? MakeShiftTable(key) : ShiftTable{};
    const LineExpansions expansions = FoldedExpansions(page.Image);
    const std::optional<StoredByteSets> filter = KeyFilter(expansions, key);
    ExpandedLine text;
    return ScanLines(
        page, range, line,
        [&](std::int64_t n) {
            auto stored = static_cast<std::uint16_t>(n);
            if (filter && !LineHoldsAny(page.Image, stored, *filter))
                return false; // a line without the key's rarest byte cannot hold the key
            std::size_t length = ExpandLineFast(page.Image, expansions, stored, text);
            int position =
                FindWithTable(key, table, {reinterpret_cast<const char*>(text.data()), length});
            if (position == 0)
                return false;
            ShowMatch(page, search, stored, position);
            return true;
        },
        [](LineRange&) { return false; });
}

// Whether every byte of text is ASCII, eight at a time.
bool IsAscii(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, text.data() + i, 8);
        high |= bytes;
    }
    for (; i < text.size(); ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080u) == 0;
}

// The scan of a wide document's lines: each line's characters (without elements, a tab as
// eight blanks) folded and compared with the key folded once. An ASCII line folds without
// utf8proc, and one that a key with other characters cannot match is passed over unfolded.
struct WideLineScan {
    explicit WideLineScan(const FoldedText& key) : Key(key), AsciiKey(IsAscii(key.Text)) {}
    const FoldedText& Key;
    bool AsciiKey;
    std::string Plain;
    FoldedText Scratch;

    // The characters of line, in Plain unless the line holds no element.
    std::string_view PlainText(std::string_view line) {
        if (std::memchr(line.data(), WideElementByte, line.size()) == nullptr)
            return line;
        Plain.clear();
        AppendWidePlainText(line, Plain);
        return Plain;
    }

    std::optional<ByteRange> Find(std::string_view plain) {
        if (!AsciiKey && IsAscii(plain))
            return std::nullopt; // ASCII folds to ASCII
        return FindFolded(plain, Key, Scratch);
    }
};

// The bytes of text counted at a time when a search reaches the lines counted so far.
constexpr std::size_t CountStepBytes = 1u << 20;

ScanEnd SearchWide(Page& page, SearchState& search, LineRange& range, std::int64_t line) {
    // A range that reaches the last line counted goes on as the rest is counted.
    const bool toTheEnd = range.Last == LineCount(page);
    auto moreLines = [&](LineRange& r) {
        while (toTheEnd && !LinesCounted(page)) {
            page.Wide->Lines->CountMore(CountStepBytes);
            if (LineCount(page) > r.Last) {
                r.Last = LineCount(page);
                return true;
            }
            if (page.Wide->Lines->Waiting())
                break; // the rest has not arrived yet
        }
        return false;
    };
    if (search.WideKey.Text.empty())
        return ScanLines(
            page, range, line, [](std::int64_t) { return false; }, moreLines);
    WideLineScan scan{search.WideKey};
    return ScanLines(
        page, range, line,
        [&](std::int64_t n) {
            auto number = static_cast<std::uint32_t>(n);
            WideLineLookup found = page.Wide->Lines->Line(number);
            if (found.Problem)
                return false; // a damaged line holds nothing to find
            std::string_view plain = scan.PlainText(found.Line);
            std::optional<ByteRange> match = scan.Find(plain);
            if (!match)
                return false;
            // The plain text may live in the lines' buffer, which showing the page reuses.
            std::string shown(plain);
            ShowWideMatch(page, search, number, shown, *match);
            return true;
        },
        moreLines);
}

} // namespace

int FindText(std::string_view key, std::string_view text) {
    if (key.size() < 2)
        return FindWithTable(key, ShiftTable{}, text);
    return FindWithTable(key, MakeShiftTable(key), text);
}

void SearchDocument(Page& page, SearchState& search, LineRange& chosen, bool repeat) {
    if (!repeat && !AskSearch(page, search, chosen))
        return;
    LineRange range = chosen;
    // A repeat goes on after the last match; before any match it starts the range afresh.
    std::int64_t line = repeat && search.FoundLine != 0 ? search.FoundLine + 1 : range.First;
    ScanEnd end = IsWide(page) ? SearchWide(page, search, range, line)
                               : SearchClassic(page, search, range, line);
    chosen.Last = range.Last; // lines counted meanwhile belong to the range
    if (end == ScanEnd::Failed)
        ReportFailure(page, search, repeat);
}

} // namespace tome
