#include "dialogs/info_box.h"
#include "fixture/key_script.h"
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"
#include "page/page_drawing.h"
#include "viewer/key_loop.h"
#include "viewer/key_table.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tome::test {
namespace {

struct Position {
    int FirstShown;
    int ColumnOffset;
};

// Runs keys on a fresh 100-line reader of 25 rows and gives where it ends.
struct MoveCase {
    const char* What;
    int StartLine;   // FirstShownLine before the keys
    int StartOffset; // ColumnOffset before the keys
    std::vector<Key> Keys;
    Position Expected;
    int Lines = 100;
};

Key Ext(std::uint8_t code) {
    return Key{true, code};
}
Key Plain(std::uint8_t code) {
    return Key{false, code};
}

TEST(KeyLoop, Moves) {
    const MoveCase cases[] = {
        {"Down", 1, 0, {Ext(scan::Down)}, {2, 0}},
        {"space", 1, 0, {Plain(' ')}, {2, 0}},
        {"Alt-F9 upper-cased is Down", 1, 0, {Ext(scan::AltF9)}, {2, 0}},
        {"Up on line 1", 1, 0, {Ext(scan::Up)}, {1, 0}},
        {"Alt-F1 upper-cased is Up", 5, 0, {Ext(scan::AltF1)}, {4, 0}},
        {"Down at the end", 78, 0, {Ext(scan::Down)}, {78, 0}},
        {"PgDn", 1, 0, {Ext(scan::PgDn)}, {23, 0}},
        {"PgDn leaves blank rows", 70, 0, {Ext(scan::PgDn)}, {92, 0}},
        {"PgDn stops before the end", 78, 0, {Ext(scan::PgDn)}, {78, 0}},
        {"PgUp from 2 goes to 1", 2, 0, {Ext(scan::PgUp)}, {1, 0}},
        {"PgUp from 22 goes to 1", 22, 0, {Ext(scan::PgUp)}, {1, 0}},
        {"PgUp from 23", 23, 0, {Ext(scan::PgUp)}, {1, 0}},
        {"PgUp from 30", 30, 0, {Ext(scan::PgUp)}, {8, 0}},
        {"Home", 50, 0, {Ext(scan::Home)}, {1, 0}},
        {"Ctrl-PgUp is Home", 50, 0, {Ext(scan::CtrlPgUp)}, {1, 0}},
        {"Ctrl-F10 upper-cased is Home", 50, 0, {Ext(scan::CtrlF10)}, {1, 0}},
        {"End", 1, 0, {Ext(scan::End)}, {78, 0}},
        {"Ctrl-PgDn is End", 1, 0, {Ext(scan::CtrlPgDn)}, {78, 0}},
        {"Shift-F3 is End", 1, 0, {Ext(scan::ShiftF3)}, {78, 0}},
        {"End on a short document", 1, 0, {Ext(scan::End)}, {1, 0}, 23},
        {"End on a document one line too long", 1, 0, {Ext(scan::End)}, {2, 0}, 24},
        {"Right", 1, 0, {Ext(scan::Right)}, {1, 1}},
        {"Right stops at 186", 1, 185, {Ext(scan::Right), Ext(scan::Right)}, {1, 186}},
        {"Left at 0", 1, 0, {Ext(scan::Left)}, {1, 0}},
        {"Left", 1, 3, {Ext(scan::Left)}, {1, 2}},
        {"Tab", 1, 0, {Plain(KeyTab)}, {1, 8}},
        {"Tab from 185 gives 193", 1, 185, {Plain(KeyTab), Plain(KeyTab)}, {1, 193}},
        {"Shift-Tab from 5 gives 0", 1, 5, {Ext(scan::ShiftTab)}, {1, 0}},
        {"Shift-Tab from 20", 1, 20, {Ext(scan::ShiftTab)}, {1, 12}},
        {"PgDn's scan code 81 is not Q", 1, 0, {Ext(scan::PgDn), Ext(scan::PgDn)}, {45, 0}},
        {"unknown keys do nothing",
         1,
         0,
         {Ext(scan::F5), Plain('z'), Ext(scan::CtrlRight)},
         {1, 0}},
        // The keys of less, beside the PC's.
        {"j", 1, 0, {Plain('j')}, {2, 0}},
        {"J", 1, 0, {Plain('J')}, {2, 0}},
        {"Ctrl-E", 1, 0, {Plain(5)}, {2, 0}},
        {"Ctrl-N", 1, 0, {Plain(14)}, {2, 0}},
        {"k", 5, 0, {Plain('k')}, {4, 0}},
        {"Ctrl-Y", 5, 0, {Plain(25)}, {4, 0}},
        {"Ctrl-P", 5, 0, {Plain(16)}, {4, 0}},
        {"k on line 1", 1, 0, {Plain('k')}, {1, 0}},
        {"b", 30, 0, {Plain('b')}, {8, 0}},
        {"Ctrl-B", 30, 0, {Plain(2)}, {8, 0}},
        {"Ctrl-F", 1, 0, {Plain(6)}, {23, 0}},
        {"Ctrl-F stops before the end", 78, 0, {Plain(6)}, {78, 0}},
        {"g goes to the start", 50, 0, {Plain('g')}, {1, 0}},
        {"G goes to the end", 1, 0, {Plain('G')}, {78, 0}},
        {"<", 50, 0, {Plain('<')}, {1, 0}},
        {">", 1, 0, {Plain('>')}, {78, 0}},
        {"G on a short document", 1, 0, {Plain('G')}, {1, 0}, 23},
    };
    for (const MoveCase& c : cases) {
        TestReader t(NumberedLines(c.Lines));
        ASSERT_TRUE(t.Start());
        t.Session.View.FirstShownLine = static_cast<std::uint16_t>(c.StartLine);
        t.Session.View.ColumnOffset = static_cast<std::uint8_t>(c.StartOffset);
        RedrawText(t.Session);
        for (Key k : c.Keys)
            t.Console.Push(k);
        t.RunKeys();
        EXPECT_EQ(t.Session.View.FirstShownLine, c.Expected.FirstShown) << c.What;
        EXPECT_EQ(t.Session.View.ColumnOffset, c.Expected.ColumnOffset) << c.What;
        EXPECT_EQ(t.Console.ReadsPastEnd, 0u) << c.What;
        // The screen always shows the position it claims.
        std::string expectedRow2 = "Line " + std::to_string(c.Expected.FirstShown);
        if (c.Expected.ColumnOffset == 0) {
            EXPECT_EQ(t.RowText(2).substr(0, expectedRow2.size()), expectedRow2) << c.What;
        }
    }
}

// The headless console, keeping the text of every frame it was shown, so that a box that
// leaves no trace can be seen while it was open.
class RecordingConsole : public HeadlessConsole {
  public:
    void Present(const Frame& frame) override {
        HeadlessConsole::Present(frame);
        std::string text;
        for (const Cell& cell : LastFrame)
            text += static_cast<char>(Cp437Of(cell));
        Shown.push_back(std::move(text));
    }
    bool Showed(std::string_view text) const {
        for (const std::string& frame : Shown)
            if (frame.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Shown;
};

// A reader of 100 lines, "needle" on lines 30 and 60, sections Alpha, Beta and Gamma at
// lines 1, 40 and 70, both outputs allowed, on a recording console.
struct TableRun {
    TableRun() : T(Plan()) {
        StartScreenLayers(T.Session, Console);
        Console.PushChar(KeyEsc); // the contents menu the reader opens on keeps the page
        EXPECT_TRUE(T.Start());
        Console.KeyDelayPolls = 100000; // the long commands' checks for Esc take no key
    }
    static DocumentPlan Plan() {
        DocumentPlan plan;
        for (int i = 1; i <= 100; ++i)
            plan.Lines.push_back("Line " + std::to_string(i));
        plan.Lines[29] += " the needle";
        plan.Lines[59] += " a needle";
        plan.Labels = {"Alpha", "Beta", "Gamma"};
        plan.Sections = {1, 40, 70};
        plan.Info = {"The info of the table run"};
        return plan;
    }
    // Runs the key loop over the queued keys and a closing q; true when the loop ended
    // before the q.
    bool Run() {
        Console.PushChar('q');
        KeyLoop(T.Session);
        return !Console.Keys.empty();
    }
    TestReader T;
    RecordingConsole Console;
};

struct Effect {
    std::vector<std::string_view> Names; // the keys, by their names in the table
    int StartLine = 1;
    int StartOffset = 0;
    std::string_view Before; // keys run first, as a script for PushKeys
    std::string_view After;  // keys the command reads
    std::function<void(TableRun&)> Check;
};

std::function<void(TableRun&)> Moves(int line, int offset = 0) {
    return [=](TableRun& r) {
        EXPECT_EQ(r.T.Session.View.FirstShownLine, line);
        EXPECT_EQ(r.T.Session.View.ColumnOffset, offset);
        if (offset == 0) {
            std::string row2 = "Line " + std::to_string(line);
            EXPECT_EQ(r.T.RowText(2).substr(0, row2.size()), row2);
        }
    };
}

// Every entry of the key table, driven through the key loop: what each key does, written out
// here apart from the table, so that a key whose meaning changes fails.
TEST(KeyLoop, EveryEntryOfTheKeyTable) {
    const Effect effects[] = {
        {{"Down", "j", "J", "space", "Ctrl-E", "Ctrl-N", "Alt-F9"}, 1, 0, "", "", Moves(2)},
        {{"Up", "k", "K", "Ctrl-Y", "Ctrl-P", "Alt-F1"}, 5, 0, "", "", Moves(4)},
        {{"PgDn", "Ctrl-F", "Alt-F10"}, 1, 0, "", "", Moves(23)},
        {{"PgUp", "b", "B", "Ctrl-B", "Alt-F2"}, 30, 0, "", "", Moves(8)},
        {{"Home", "g", "<", "Ctrl-PgUp", "Ctrl-F10"}, 50, 0, "", "", Moves(1)},
        {{"End", "G", ">", "Ctrl-PgDn", "Shift-F3", "Alt-F8"}, 1, 0, "", "", Moves(78)},
        {{"Right", "Alt-F6"}, 1, 3, "", "", Moves(1, 4)},
        {{"Left", "Alt-F4"}, 1, 3, "", "", Moves(1, 2)},
        {{"Tab"}, 1, 3, "", "", Moves(1, 11)},
        {{"Shift-Tab"}, 1, 20, "", "", Moves(1, 12)},
        {{"F", "f", "/"},
         1,
         0,
         "",
         "needle<Enter><Enter>",
         [](TableRun& r) {
             EXPECT_EQ(r.T.Session.Search.SearchText.View(), "needle");
             EXPECT_EQ(r.T.Session.Search.FoundLine, 30);
         }},
        // A repeat goes on forward from the last hit, in either case of the letter.
        {{"R", "r", "n", "N"},
         1,
         0,
         "Fneedle<Enter><Enter>",
         "",
         [](TableRun& r) { EXPECT_EQ(r.T.Session.Search.FoundLine, 60); }},
        {{"I", "i"},
         1,
         0,
         "",
         "G",
         [](TableRun& r) {
             EXPECT_TRUE(r.Console.Showed("The info of the table run"));
             Moves(1)(r); // the G closed the box
         }},
        {{"h", "H", "?", "F1"},
         1,
         0,
         "",
         "G",
         [](TableRun& r) {
             EXPECT_TRUE(r.Console.Showed("The keys of the reader"));
             Moves(1)(r);
         }},
        {{"M", "m"},
         1,
         0,
         "",
         "b<Enter>",
         [](TableRun& r) {
             EXPECT_TRUE(r.Console.Showed("Use arrow keys or type letters:"));
             Moves(40)(r);
         }},
        {{"T", "t"},
         1,
         0,
         "",
         "wout.txt<Enter>",
         [](TableRun& r) {
             std::string whole = "\r\n\r\n";
             for (const std::string& line : TableRun::Plan().Lines)
                 whole += line + "\r\n";
             EXPECT_EQ(r.T.Files.Text("out.txt"), whole);
         }},
        {{"P", "p"},
         1,
         0,
         "",
         "<Enter>w<Enter>n",
         [](TableRun& r) { EXPECT_EQ(r.T.Printer.Jobs.size(), 1u); }},
        {{"Alt-C"},
         1,
         0,
         "",
         "",
         [](TableRun& r) { EXPECT_EQ(SchemeNumber(r.T.Session.Image), 1); }},
        {{"Esc"}, 1, 0, "", "Y", [](TableRun& r) { EXPECT_TRUE(r.Console.Showed("Quit? (Y/N)")); }},
        {{"Q", "q"}, 1, 0, "", "", [](TableRun&) {}},
    };
    std::set<std::string_view> driven;
    for (const Effect& effect : effects) {
        for (std::string_view name : effect.Names) {
            SCOPED_TRACE(std::string(name));
            const auto table = KeyTable();
            auto entry = std::find_if(table.begin(), table.end(),
                                      [&](const KeyEntry& e) { return e.Name == name; });
            ASSERT_NE(entry, table.end()) << "no such key in the table";
            EXPECT_TRUE(driven.insert(name).second) << "driven twice";
            TableRun r;
            PushKeys(r.Console, effect.Before);
            EXPECT_FALSE(r.Run());
            r.T.Session.View.FirstShownLine = static_cast<std::uint16_t>(effect.StartLine);
            r.T.Session.View.ColumnOffset = static_cast<std::uint8_t>(effect.StartOffset);
            RedrawText(r.T.Session);
            r.Console.Push(entry->Keystroke);
            PushKeys(r.Console, effect.After);
            const bool quits = name == "Q" || name == "q" || name == "Esc";
            EXPECT_EQ(r.Run(), quits) << "the loop ends at the key";
            EXPECT_EQ(r.Console.ReadsPastEnd, 0u);
            effect.Check(r);
        }
    }
    for (const KeyEntry& entry : KeyTable())
        EXPECT_TRUE(driven.contains(entry.Name)) << entry.Name << " is not driven here";
}

TEST(KeyLoop, LineScrollMovesRowsAndDrawsOne) {
    TestReader t(NumberedLines(100));
    ASSERT_TRUE(t.Start());
    t.Scan(scan::Down);
    t.Scan(scan::Down);
    t.Scan(scan::Up);
    t.RunKeys();
    EXPECT_EQ(t.Console.Scrolls, 3u);
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(t.RowText(row).substr(0, 8),
                  ("Line " + std::to_string(row) + "   ").substr(0, 8));
    EXPECT_EQ(t.RowText(25).substr(3, 10), "   24  24%");
}

TEST(KeyLoop, QInEitherCaseEndsTheLoopAndLaterKeysStayUnread) {
    for (char quit : {'Q', 'q'}) {
        TestReader t(NumberedLines(100));
        ASSERT_TRUE(t.Start());
        t.Char(static_cast<std::uint8_t>(quit));
        t.Scan(scan::Down); // never read
        t.RunKeys();
        EXPECT_EQ(t.Console.Keys.size(), 2u) << quit; // the Down and the harness's q stay queued
        EXPECT_EQ(t.Session.View.FirstShownLine, 1) << quit;
    }
}

TEST(KeyLoop, AltCCyclesSchemes) {
    DocumentPlan plan;
    plan.Scheme = 18;
    plan.Lines = {"a"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.AttrAt(1, 2), 0x6E);
    t.Scan(scan::AltC);
    t.RunKeys();
    EXPECT_EQ(SchemeNumber(t.Session.Image), 0);
    EXPECT_EQ(t.AttrAt(1, 1), 0x70);  // top bar
    EXPECT_EQ(t.AttrAt(1, 25), 0x70); // bottom bar
    EXPECT_EQ(t.AttrAt(1, 2), 0x07);  // text
    t.Scan(scan::AltC);
    t.Scan(scan::AltC);
    t.Scan(scan::AltC);
    t.Scan(scan::AltC);
    t.RunKeys();
    EXPECT_EQ(SchemeNumber(t.Session.Image), 4);
    EXPECT_EQ(t.Session.View.PromptColour, 0x0F);
}

// A terminal that sets the eighth bit for Alt sends Alt-C as "ã" (no code page 437
// character) and Alt-Q as "ñ": the key loop takes them as Alt keys; an answer field takes
// them as the characters they are (which it does not type) and goes on.
TEST(KeyLoop, EightBitMetaIsAltHereAndACharacterInAnAnswer) {
    DocumentPlan plan;
    plan.Lines = {"a", "\x01Li\xA4ne"}; // literal, so the byte shows as itself
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    const Key altC{true, 0, scan::AltC};
    const Key enye{false, 0xA4, 16};
    t.Console.Push(altC);
    t.RunKeys();
    EXPECT_EQ(SchemeNumber(t.Session.Image), 1);
    t.Char('F');
    t.Type("Li");
    t.Console.Push(altC);
    t.Console.Push(enye);
    t.Type("ne");
    t.Char(KeyEnter);
    t.Char(KeyEnter);
    t.RunKeys();
    EXPECT_EQ(t.Session.Search.SearchText.View(), "Li\xA4ne");
    EXPECT_EQ(t.Session.Search.FoundLine, 2);
    EXPECT_EQ(SchemeNumber(t.Session.Image), 1);
}

// A new screen size lays the page out again at once, keeping the line on top and the
// sideways offset; a question open on the bottom row moves to the new bottom row with the
// text typed so far, and the keys after the change act at the new size.
TEST(KeyLoop, ANewSizeKeepsThePageAndAnOpenQuestion) {
    TestReader t(NumberedLines(300));
    ASSERT_TRUE(t.Start());
    t.Scan(scan::PgDn);
    t.Scan(scan::Right);
    t.Console.PushResize(40);
    t.RunKeys();
    EXPECT_EQ(ScreenRows(t.Session), 40);
    EXPECT_EQ(t.Session.View.FirstShownLine, 23);
    EXPECT_EQ(t.RowText(2).substr(0, 8), "ine 23  ");
    EXPECT_EQ(t.RowText(39).substr(0, 8), "ine 60  ");
    EXPECT_EQ(t.RowText(40).substr(0, 13), " L:   60  20%");
    EXPECT_EQ(t.RowText(25).substr(0, 8), "ine 46  "); // no bar left on the old bottom row

    t.Char('F');
    t.Type("Line 2");
    t.Console.PushResize(24);
    t.Type("99");
    t.Char(KeyEnter);
    t.Console.PushResize(30);
    t.Char(KeyEnter); // the global search, asked on the new bottom row
    t.Scan(scan::Down);
    t.Console.KeyDelayPolls = 100; // the search's checks for Esc see none of the keys after
    t.RunKeys();
    EXPECT_EQ(t.Session.Search.SearchText.View(), "Line 299");
    EXPECT_EQ(ScreenRows(t.Session), 30);
    EXPECT_EQ(t.Session.View.FirstShownLine, 289); // the hit on row 12; Down: 300 shows already
    EXPECT_EQ(t.RowText(30).substr(0, 13), " L:  300 100%");
}

// A screen wider than 80 columns is used whole: each text row shows as many display
// columns of its line, the bars run the full width with the keys at the right edge, and the
// info box stands centred.
TEST(KeyLoop, AWiderScreenUsesItsWholeWidth) {
    std::string digits;
    for (int i = 0; i < 15; ++i)
        digits += "0123456789";
    DocumentPlan plan;
    plan.Title = "Wide";
    plan.Lines = {digits, "short"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    t.Console.PushResize(25, 120);
    for (int i = 0; i < 3; ++i)
        t.Scan(scan::Right);
    t.Char('I');
    t.Char(' '); // closes the info box
    t.RunKeys();
    const ScreenState& screen = t.Session.Screen;
    ASSERT_EQ(screen.Columns, 120);
    auto row = [&](int r) { return t.RowText(r); };
    auto attr = [&](int c, int r) { return t.AttrAt(c, r); };
    EXPECT_EQ(row(2), digits.substr(3, 120));
    EXPECT_EQ(row(3), "rt" + std::string(118, ' '));
    EXPECT_EQ(row(1).substr(0, 4), "Wide");
    EXPECT_EQ(row(1).substr(104), "         <I>nfo ");
    EXPECT_EQ(row(25).substr(80), std::string(40, ' '));
    for (int c : {1, 81, 120}) {
        EXPECT_EQ(attr(c, 1), t.Session.View.BarColour) << c;
        EXPECT_EQ(attr(c, 25), t.Session.View.BarColour) << c;
    }
    // The info box, drawn and closed again: it left no trace on the page.
    EXPECT_EQ(row(6), std::string(120, ' '));
}

// The info box on a wider screen: its frame as far right as it is centred, on its rows, and
// so again when the screen changes size while it is open.
TEST(KeyLoop, TheInfoBoxStandsCentredOnAWiderScreen) {
    TestReader t(NumberedLines(50));
    ASSERT_TRUE(t.Start());
    t.Console.PushResize(25, 120);
    t.RunKeys();
    t.Console.PushResize(30, 100);
    t.Char(' ');
    InfoBox(t.Session); // the last frame shown is the box at 100 columns
    const std::vector<Cell>& frame = t.Console.LastFrame;
    ASSERT_EQ(frame.size(), 30u * 100u);
    auto at = [&](int column, int row) {
        return Cp437Of(frame[static_cast<std::size_t>((row - 1) * 100 + column - 1)]);
    };
    // Columns 8 to 72 on 80 columns; 10 further right on 100, one column in.
    EXPECT_EQ(at(19, 6), 0xDA);
    EXPECT_EQ(at(81, 6), 0xBF);
    EXPECT_EQ(at(19, 20), 0xC0);
    EXPECT_EQ(at(18, 6), ' ');
    EXPECT_EQ(at(1, 6), 'L'); // the page beside it
    EXPECT_EQ(ScreenRows(t.Session), 30);
}

TEST(KeyLoop, AltCDoesNothingOnMonochrome) {
    DocumentPlan plan;
    plan.Scheme = 5;
    plan.Lines = {"a"};
    TestReader t(BuildImage(plan), 25, false);
    ASSERT_TRUE(t.Start());
    t.Scan(scan::AltC);
    t.RunKeys();
    EXPECT_EQ(SchemeNumber(t.Session.Image), 5);
    EXPECT_EQ(t.AttrAt(1, 2), 0x07); // monochrome shows scheme 0
}

TEST(KeyLoop, OutputAndMenuKeysNeedTheirRights) {
    DocumentPlan plan;
    plan.OutputRights = 0;
    plan.Lines = {"a", "b"};
    plan.Sections = {1};
    plan.Labels = {"Only"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    t.Type("TPM");
    t.RunKeys();
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u);
    EXPECT_EQ(t.RowText(1).substr(64), " <I>nfo, <M>enu ");
}

// Ctrl-Break ends the loop at once; the keys after it stay unread.
TEST(KeyLoop, CtrlBreakEndsTheLoop) {
    TestReader t(NumberedLines(3));
    t.Start();
    t.Char(KeyCtrlBreak);
    t.Char('j');
    EXPECT_EQ(KeyLoop(t.Session), ConsoleEnd::Break);
    EXPECT_EQ(t.Console.Keys.size(), 1u);
}

} // namespace
} // namespace tome::test
