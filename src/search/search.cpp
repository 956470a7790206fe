// Case-blind search over the expanded lines of a range, one match per line.
#include "search/search.h"

#include "dialogs/prompt_dialogs.h"
#include "page/page_drawing.h"
#include "support/whole_number.h"

#include <algorithm>
#include <array>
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

// Asks for the text and the scope and sets the range. False when the reader pressed Esc.
bool AskSearch(Page& page, SearchState& search, LineRange& range) {
    std::optional<std::string> text = PromptText(page, TextPrompt, search.SearchText.View());
    if (!text)
        return false;
    search.SearchText.Assign(*text);
    search.SearchKey.Assign(search.SearchText.View());
    for (std::size_t i = 0; i < search.SearchKey.Size(); ++i)
        search.SearchKey[i] = FoldCase(search.SearchKey[i]);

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

void ShowMatch(Page& page, SearchState& search, std::uint16_t line, int position) {
    ViewState& view = page.View;
    search.FoundLine = line;
    int row = MatchRow;
    if (line <= MatchRow - 2) {
        SetFirstShownLine(view, 1);
        row = line + 1;
    } else {
        SetFirstShownLine(view, line - (MatchRow - 2));
    }
    RedrawText(page);
    if (row <= ScreenRows(page) - 1)
        MarkMatch(page, line, row, position, static_cast<int>(search.SearchText.Size()));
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

} // namespace

int FindText(std::string_view key, std::string_view text) {
    if (key.size() < 2)
        return FindWithTable(key, ShiftTable{}, text);
    return FindWithTable(key, MakeShiftTable(key), text);
}

void SearchDocument(Page& page, SearchState& search, LineRange& chosen, bool repeat) {
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;
    if (!repeat && !AskSearch(page, search, chosen))
        return;

    // The notice and the figures go into the cells at once, but reach the terminal only once
    // the scan has run NoticeDelayMs, then every ProgressIntervalMs.
    WriteAt(screen, 1, ScreenRows(page), view.PromptColour, SearchingNotice);
    std::uint32_t layout = screen.Layouts;
    std::uint64_t nextShow = ClockMilliseconds(screen) + NoticeDelayMs;
    const LineRange range = chosen;
    // A repeat goes on after the last match; before any match it starts the range afresh.
    std::int64_t line = repeat && search.FoundLine != 0 ? search.FoundLine + 1 : range.First;
    std::string_view key = search.SearchKey.View();
    ShiftTable table = key.size() >= 2 ? MakeShiftTable(key) : ShiftTable{};
    const LineExpansions expansions = FoldedExpansions(page.Image);
    const std::optional<StoredByteSets> filter = KeyFilter(expansions, key);
    ExpandedLine text;

    for (; line <= range.Last; ++line) {
        if (line % ProgressEvery == 0) {
            if (EscPressed(screen)) {
                DrawTopBar(page);
                RedrawText(page);
                return;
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
        if (filter && !LineHoldsAny(page.Image, static_cast<std::uint16_t>(line), *filter))
            continue; // a line without the key's rarest byte cannot hold the key
        std::size_t length =
            ExpandLineFast(page.Image, expansions, static_cast<std::uint16_t>(line), text);
        int position =
            FindWithTable(key, table, {reinterpret_cast<const char*>(text.data()), length});
        if (position != 0) {
            ShowMatch(page, search, static_cast<std::uint16_t>(line), position);
            return;
        }
    }
    ReportFailure(page, search, repeat);
}

} // namespace tome
