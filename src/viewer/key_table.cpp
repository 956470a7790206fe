// The table of keys and the small commands it names; each calls the command of its layer.
#include "viewer/key_table.h"

#include "dialogs/contents_menu.h"
#include "dialogs/info_box.h"
#include "dialogs/prompt_dialogs.h"
#include "output/output_range.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "page/page_drawing.h"
#include "search/search.h"
#include "viewer/key_loop.h"
#include "viewer/startup.h"

#include <algorithm>
#include <array>

namespace tome {

namespace {

// Binds each keystroke to a handler and to the texts that help shows for it. RunKey looks the key
// up with FindKey, checks the entry's optional permission and calls its handler, whose result
// tells the caller whether to go on. All but the two quitting handlers are void commands wrapped
// by Run, which change the reader's state or hand over to another layer. HelpBoxColumns, UsageRows
// and UsageLabels walk the same table, so a change to an entry changes both the key and its help.
constexpr std::string_view QuitQuestion = "  Quit? (Y/N) Y  ";

// On 25 rows a step is 22 lines. PageUp compares with ScreenRows - 2, one more than this step, so
// the two numbers have to change together.
int PageStep(const Reader& reader) {
    return ScreenRows(reader) - 3;
}

void GoToStart(Reader& reader) {
    SetFirstShownLine(reader.View, 1);
    RedrawText(reader);
}

void PageDown(Reader& reader) {
    ViewState& view = reader.View;
    if (std::int64_t{view.FirstShownLine} + PageStep(reader) < std::int64_t{LineCount(reader)}) {
        SetFirstShownLine(view, std::int64_t{view.FirstShownLine} + PageStep(reader));
        RedrawText(reader);
    }
}

void PageUp(Reader& reader) {
    ViewState& view = reader.View;
    if (LinesAbove(view) > 0) {
        if (std::int64_t{view.FirstShownLine} < ScreenRows(reader) - 2)
            SetFirstShownLine(view, 1);
        else
            SetFirstShownLine(view, std::int64_t{view.FirstShownLine} - PageStep(reader));
        RedrawText(reader);
    }
}

void ColumnLeft(Reader& reader) {
    // The test keeps the offset from dropping below 0; at the left edge the key does not even
    // redraw.
    if (reader.View.ColumnOffset > 0) {
        --reader.View.ColumnOffset;
        RedrawText(reader);
    }
}

void ColumnRight(Reader& reader) {
    // The comparison includes the reach itself, so the offset can end one past it: with a reach of
    // 10, 10 still moves to 11, and 11 stays.
    if (reader.View.ColumnOffset <= SidewaysReach(reader)) {
        ++reader.View.ColumnOffset;
        RedrawText(reader);
    }
}

void EightColumnsRight(Reader& reader) {
    ViewState& view = reader.View;
    // Inside this test the offset is at most the reach, so a wide document's step is at least 1.
    // With a reach of 10 and an offset of 8, a wide document moves by min(8, 3) to 11 and a
    // classic one to 16; from there neither moves again.
    if (view.ColumnOffset <= SidewaysReach(reader)) {
        // A classic document moves on by 8 past its reach; a wide one stops at its end.
        int step = IsWide(reader) ? std::min(8, SidewaysReach(reader) + 1 - view.ColumnOffset) : 8;
        view.ColumnOffset = static_cast<std::uint16_t>(view.ColumnOffset + step);
        RedrawText(reader);
    }
}

void EightColumnsLeft(Reader& reader) {
    ViewState& view = reader.View;
    // Offsets of 7 or less go straight to 0, since subtracting 8 would go below it: 12 becomes 4
    // and 5 becomes 0. Unlike ColumnLeft, this redraws even when the offset was 0 already.
    view.ColumnOffset =
        view.ColumnOffset > 7 ? static_cast<std::uint16_t>(view.ColumnOffset - 8) : 0;
    RedrawText(reader);
}

void Find(Reader& reader) {
    // The lines are counted in full before the search begins. Send and Print do the same, while
    // RepeatFind goes to the search without this step.
    CountAllLines(reader);
    SearchDocument(reader, reader.Search, reader.ChosenLines, false);
}

void RepeatFind(Reader& reader) {
    // Before a first search there is no text to repeat, and the key does nothing. The last
    // argument is what tells SearchDocument a repeat from the new search that Find starts.
    if (!reader.Search.SearchText.Empty())
        SearchDocument(reader, reader.Search, reader.ChosenLines, true);
}

void Send(Reader& reader) {
    CountAllLines(reader);
    SendToFile(reader, reader.Output, reader.ChosenLines);
}

void Print(Reader& reader) {
    CountAllLines(reader);
    PrintDocument(reader, reader.Output, reader.ChosenLines);
}

void NextColours(Reader& reader) {
    if (ColourScreen(reader.Screen)) {
        std::uint8_t scheme = PageScheme(reader);
        // The step after LastScheme is 0, so the key goes round all the schemes. Testing with >=
        // also brings a stored number beyond the last one back to 0.
        StorePageScheme(reader, static_cast<std::uint8_t>(scheme >= LastScheme ? 0 : scheme + 1));
        // The scheme is applied before the top bar and the text are drawn, so that both come out
        // in the new colours.
        ApplyScheme(reader, PageScheme(reader));
        SetPromptColour(reader);
        DrawTopBar(reader);
        RedrawText(reader);
    }
}

void OpenMenu(Reader& reader) {
    RunContentsMenu(reader); // a pick or Esc: either way the page is shown again
}

void ShowInfo(Reader& reader) {
    InfoBox(reader);
}

// The columns are built anew at each call, so the box lists what the document on show allows.
void ShowHelp(Reader& reader) {
    HelpBox(reader, HelpBoxColumns(reader));
}

AfterKey AskQuit(Reader& reader) {
    std::uint8_t answer = AskChoice(reader, QuitQuestion, "YN", true, MakeAttr(7, 0));
    // Only Y ends the reader; whatever else AskChoice returns counts as staying.
    if (answer == 'Y')
        return AfterKey::EndReader;
    // Staying hides the cursor and draws the top bar again; the text is not redrawn here.
    CursorOff(reader.Screen);
    DrawTopBar(reader);
    return AfterKey::GoOn;
}

// The reader is not used, but the parameter has to be there for the function to fit KeyHandler.
AfterKey Quit(Reader&) {
    return AfterKey::EndReader;
}

// A command after which the key loop goes on.
template <void (*Command)(Reader&)> AfterKey Run(Reader& reader) {
    // The command is a template argument, so each Run<...> is a plain function of its own whose
    // address fits KeyHandler and can stand in a constexpr table.
    Command(reader);
    return AfterKey::GoOn;
}

// StartViewer uses the same limit to decide whether the menu comes first. With no entry or one,
// FindKey still finds M, but RunKey does not run it and the help box leaves it out.
bool MenuAllowed(const Page& page) {
    return PageMenuCount(page) >= 2;
}

constexpr Key Plain(char c) {
    return Key{false, static_cast<std::uint8_t>(c)};
}
// Control keys as less reads them (st sends Ctrl-E and Ctrl-Y for the mouse wheel).
constexpr Key Ctrl(char letter) {
    // The letter must be a capital: E gives 69 - 65 + 1 = 5, whereas a small e would give 37, the
    // code of a percent sign.
    return Key{false, static_cast<std::uint8_t>(letter - 'A' + 1)};
}
// The flag is part of the key's identity: code 104 is Alt-F1 when extended and the letter h when
// plain, and the table holds both.
constexpr Key Scan(std::uint8_t code) {
    return Key{true, code};
}

// Scan codes that act as others once upper-cased (code - 32).
constexpr std::uint8_t CtrlF10 = 103, AltF1 = 104, AltF2 = 105, AltF4 = 107, AltF6 = 109,
                       AltF8 = 111, AltF9 = 112, AltF10 = 113;

using enum HelpColumn;

using namespace key_help;

// The help box lists the labelled keys in this order; --help by usagePlace, then this order.
constexpr std::array Table{
    KeyEntry{Scan(scan::Down), "Down", LineDownHelp, Run<LineDown>, Moving, "Down", "Down", -2},
    KeyEntry{Plain('j'), "j", LineDownHelp, Run<LineDown>, Moving, "j", "j"},
    KeyEntry{Plain('J'), "J", LineDownHelp, Run<LineDown>},
    KeyEntry{Plain(' '), "space", LineDownHelp, Run<LineDown>, Moving, "Space", "space", -1},
    KeyEntry{Ctrl('E'), "Ctrl-E", LineDownHelp, Run<LineDown>, Moving, "^E", "^E"},
    KeyEntry{Ctrl('N'), "Ctrl-N", LineDownHelp, Run<LineDown>, Moving, "^N", "^N"},
    KeyEntry{Scan(AltF9), "Alt-F9", LineDownHelp, Run<LineDown>},
    KeyEntry{Scan(scan::Up), "Up", LineUpHelp, Run<LineUp>, Moving, "Up", "Up"},
    KeyEntry{Plain('k'), "k", LineUpHelp, Run<LineUp>, Moving, "k", "k"},
    KeyEntry{Plain('K'), "K", LineUpHelp, Run<LineUp>},
    KeyEntry{Ctrl('Y'), "Ctrl-Y", LineUpHelp, Run<LineUp>, Moving, "^Y", "^Y"},
    KeyEntry{Ctrl('P'), "Ctrl-P", LineUpHelp, Run<LineUp>, Moving, "^P", "^P"},
    KeyEntry{Scan(AltF1), "Alt-F1", LineUpHelp, Run<LineUp>},
    KeyEntry{Scan(scan::PgDn), "PgDn", PageDownHelp, Run<PageDown>, Moving, "PgDn", "PgDn"},
    KeyEntry{Ctrl('F'), "Ctrl-F", PageDownHelp, Run<PageDown>, Moving, "^F", "^F"},
    KeyEntry{Scan(AltF10), "Alt-F10", PageDownHelp, Run<PageDown>},
    KeyEntry{Scan(scan::PgUp), "PgUp", PageUpHelp, Run<PageUp>, Moving, "PgUp", "PgUp"},
    KeyEntry{Plain('b'), "b", PageUpHelp, Run<PageUp>, Moving, "b", "b"},
    KeyEntry{Plain('B'), "B", PageUpHelp, Run<PageUp>},
    KeyEntry{Ctrl('B'), "Ctrl-B", PageUpHelp, Run<PageUp>, Moving, "^B", "^B"},
    KeyEntry{Scan(AltF2), "Alt-F2", PageUpHelp, Run<PageUp>},
    KeyEntry{Scan(scan::Home), "Home", StartHelp, Run<GoToStart>, Moving, "Home", "Home"},
    KeyEntry{Plain('g'), "g", StartHelp, Run<GoToStart>, Moving, "g", "g"},
    KeyEntry{Plain('<'), "<", StartHelp, Run<GoToStart>, Moving, "<", "<"},
    KeyEntry{Scan(scan::CtrlPgUp), "Ctrl-PgUp", StartHelp, Run<GoToStart>, Moving, "^PgUp"},
    KeyEntry{Scan(CtrlF10), "Ctrl-F10", StartHelp, Run<GoToStart>},
    KeyEntry{Scan(scan::End), "End", EndHelp, Run<GoToEnd>, Moving, "End", "End"},
    KeyEntry{Plain('G'), "G", EndHelp, Run<GoToEnd>, Moving, "G", "G"},
    KeyEntry{Plain('>'), ">", EndHelp, Run<GoToEnd>, Moving, ">", ">"},
    KeyEntry{Scan(scan::CtrlPgDn), "Ctrl-PgDn", EndHelp, Run<GoToEnd>, Moving, "^PgDn"},
    KeyEntry{Scan(scan::ShiftF3), "Shift-F3", EndHelp, Run<GoToEnd>},
    KeyEntry{Scan(AltF8), "Alt-F8", EndHelp, Run<GoToEnd>},
    KeyEntry{Scan(scan::Right), "Right", ColumnHelp, Run<ColumnRight>, Moving, "Right", "Right"},
    KeyEntry{Scan(AltF6), "Alt-F6", ColumnHelp, Run<ColumnRight>},
    KeyEntry{Scan(scan::Left), "Left", ColumnHelp, Run<ColumnLeft>, Moving, "Left", "Left"},
    KeyEntry{Scan(AltF4), "Alt-F4", ColumnHelp, Run<ColumnLeft>},
    KeyEntry{Plain(KeyTab), "Tab", TabHelp, Run<EightColumnsRight>, Moving, "Tab", "Tab"},
    KeyEntry{Scan(scan::ShiftTab), "Shift-Tab", TabHelp, Run<EightColumnsLeft>, Moving, "Shift-Tab",
             "Shift-Tab"},
    KeyEntry{Plain('F'), "F", FindHelp, Run<Find>, Commands, "F", "F"},
    KeyEntry{Plain('f'), "f", FindHelp, Run<Find>},
    KeyEntry{Plain('/'), "/", FindHelp, Run<Find>, Commands, "/", "/"},
    KeyEntry{Plain('R'), "R", RepeatHelp, Run<RepeatFind>, Commands, "R", "R"},
    KeyEntry{Plain('r'), "r", RepeatHelp, Run<RepeatFind>},
    KeyEntry{Plain('n'), "n", RepeatHelp, Run<RepeatFind>, Commands, "n", "n"},
    KeyEntry{Plain('N'), "N", RepeatHelp, Run<RepeatFind>},
    KeyEntry{Plain('I'), "I", InfoHelp, Run<ShowInfo>, Commands, "I", "I"},
    KeyEntry{Plain('i'), "i", InfoHelp, Run<ShowInfo>},
    KeyEntry{Plain('M'), "M", MenuHelp, Run<OpenMenu>, Commands, "M", "M", 0, MenuAllowed},
    KeyEntry{Plain('m'), "m", MenuHelp, Run<OpenMenu>, None, {}, {}, 0, MenuAllowed},
    KeyEntry{Plain('T'), "T", SendHelp, Run<Send>, Commands, "T", "T", 0, PageSendingAllowed},
    KeyEntry{Plain('t'), "t", SendHelp, Run<Send>, None, {}, {}, 0, PageSendingAllowed},
    KeyEntry{Plain('P'), "P", PrintHelp, Run<Print>, Commands, "P", "P", 0, PagePrintingAllowed},
    KeyEntry{Plain('p'), "p", PrintHelp, Run<Print>, None, {}, {}, 0, PagePrintingAllowed},
    KeyEntry{Scan(scan::AltC), "Alt-C", ColoursHelp, Run<NextColours>, Commands, "Alt-C", "Alt-C"},
    KeyEntry{Plain('h'), "h", HelpHelp, Run<ShowHelp>, Commands, "h", "h"},
    KeyEntry{Plain('H'), "H", HelpHelp, Run<ShowHelp>},
    KeyEntry{Plain('?'), "?", HelpHelp, Run<ShowHelp>, Commands, "?", "?"},
    KeyEntry{Scan(scan::F1), "F1", HelpHelp, Run<ShowHelp>, Commands, "F1", "F1"},
    KeyEntry{Plain(KeyEsc), "Esc", AskQuitHelp, AskQuit, Commands, "Esc", "Esc"},
    KeyEntry{Plain('Q'), "Q", QuitHelp, Quit, Commands, "Q", "Q"},
    KeyEntry{Plain('q'), "q", QuitHelp, Quit},
};

bool Listed(const KeyEntry& entry, const Page& page) {
    // An entry without a permission function is open to every document, so the pointer is tested
    // before it is called.
    return !entry.BoxLabel.empty() && (!entry.Allowed || entry.Allowed(page));
}

// One row per help text, its keys' labels in table order.
std::vector<HelpEntry> HelpRows(HelpColumn column, const Page& page) {
    std::vector<HelpEntry> rows;
    for (const KeyEntry& entry : Table) {
        if (entry.Column != column || !Listed(entry, page))
            continue;
        // Entries share a row when their help texts are equal, even if other keys stand between
        // them in the table. Rewording the text of one entry alone would split its row in two.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const HelpEntry& r) { return r.Action == entry.Help; });
        // The first listed key opens the row and so fixes its place; later ones are added after a
        // blank. The line-down keys give "Down j Space ^E ^N".
        if (row == rows.end())
            rows.push_back({std::string(entry.BoxLabel), std::string(entry.Help)});
        else
            row->Keys += " " + std::string(entry.BoxLabel);
    }
    return rows;
}

} // namespace

// The span looks into a table that lives as long as the program, so callers may keep it, and
// pointers to its entries.
std::span<const KeyEntry> KeyTable() {
    return Table;
}

const KeyEntry* FindKey(Key key) {
    // The first match wins, so a second entry with the same keystroke would never run. Only the
    // extended flag and the code are compared.
    auto found = std::find_if(Table.begin(), Table.end(), [&](const KeyEntry& entry) {
        return entry.Keystroke.Extended == key.Extended && entry.Keystroke.Code == key.Code;
    });
    return found == Table.end() ? nullptr : &*found;
}

AfterKey RunKey(Reader& reader, Key key) {
    const KeyEntry* entry = FindKey(key);
    // The permission is checked here, before the handler, and the commands in this file do not
    // check it again. A new command that depends on the document needs its Allowed function in the
    // table.
    if (!entry || (entry->Allowed && !entry->Allowed(reader)))
        return AfterKey::GoOn;
    return entry->Handler(reader);
}

HelpColumns HelpBoxColumns(const Page& page) {
    return {HelpRows(Moving, page), HelpRows(Commands, page)};
}

std::vector<std::string_view> UsageRows() {
    std::vector<std::string_view> rows;
    // No document is asked here, so printing and sending are listed whether or not a given
    // document allows them. A text is added at its first labelled key and skipped at later ones.
    for (const KeyEntry& entry : Table)
        if (!entry.UsageLabel.empty() &&
            std::find(rows.begin(), rows.end(), entry.Help) == rows.end())
            rows.push_back(entry.Help);
    return rows;
}

std::string UsageLabels(std::string_view help) {
    std::vector<const KeyEntry*> keys;
    for (const KeyEntry& entry : Table)
        if (entry.Help == help && !entry.UsageLabel.empty())
            keys.push_back(&entry);
    // The sort must be stable, because most entries share place 0 and have to stay in table order.
    // For the line-down keys, places -2 and -1 put Down and space first, giving "Down, space, j,
    // ^E, ^N".
    std::stable_sort(keys.begin(), keys.end(), [](const KeyEntry* a, const KeyEntry* b) {
        return a->UsagePlace < b->UsagePlace;
    });
    std::string labels;
    for (const KeyEntry* entry : keys)
        labels += (labels.empty() ? "" : ", ") + std::string(entry->UsageLabel);
    // A help text that no labelled key carries gives an empty string.
    return labels;
}

} // namespace tome
