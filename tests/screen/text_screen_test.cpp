/*
 * Checks the basic screen calls by writing to an 80 by 25 cell buffer and reading characters and
 * attributes back from it. DetectVideo has to come first, since it prepares the screen state for
 * its console. Some writers take a position and an attribute and leave the cursor alone; WriteHere
 * and the window's line calls work from the cursor and the current attribute, so the tests set
 * those beforehand. The last test covers reading keys and changing letters to upper case.
 */
#include "fixture/pc_keys.h"
#include "headless/headless_console.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"

#include <gtest/gtest.h>

namespace tome {
namespace {

// A new blank colour screen for each test or case. The members are built before the constructor's
// body runs, so DetectVideo finds both ready.
struct TestScreen {
    HeadlessConsole Console{25, true};
    ScreenState Screen;
    TestScreen() { DetectVideo(Screen, Console); }
    // Returns the row's 80 cells as code page 437 bytes. Index 0 is column 1, so substr(77) begins
    // at column 78.
    std::string Row(int row) const {
        std::string text;
        for (int c = 1; c <= 80; ++c)
            text += static_cast<char>(ScreenCharAt(Screen, c, row));
        return text;
    }
};

TEST(TextScreen, WriteAtRunsOnIntoTheNextRowButNeverOutOfTheBuffer) {
    TestScreen s;
    WriteAt(s.Screen, 78, 3, 0x1F, "abcde");
    EXPECT_EQ(s.Row(3).substr(77), "abc");
    EXPECT_EQ(s.Row(4).substr(0, 3), "de ");
    EXPECT_EQ(ScreenAttrAt(s.Screen, 2, 4), 0x1F);
    // Only 'x' and 'y' fit, in columns 79 and 80; there is no next row to take the rest.
    WriteAt(s.Screen, 79, 25, 0x07, "xyz123"); // past the last cell
    // Column 0 of row 1 would be index -1, so the character is dropped and column 1 stays blank.
    WriteAt(s.Screen, 0, 1, 0x07, "<");        // before the first cell
    WriteAt(s.Screen, 200, 255, 0x07, "far");
    EXPECT_EQ(s.Row(25).substr(78), "xy");
    EXPECT_EQ(s.Row(1)[0], ' ');
    EXPECT_EQ(s.Screen.Cells.size(), 80u * 25u);
    // Only 11 cells remain from column 70 of the last row; the count of 500 is cut to them.
    PaintAttr(s.Screen, 70, 25, 0x4F, 500);
    EXPECT_EQ(ScreenAttrAt(s.Screen, 80, 25), 0x4F);
    EXPECT_EQ(s.Screen.CursorColumn, 1); // no writer moves the cursor
}

TEST(TextScreen, Centring) {
    // The expected columns are Left + (width - length) / 2, rounded down. Five letters in 80
    // columns give 1 + 75 / 2 = 38, and six give 1 + 74 / 2 = 38, so an odd spare column goes to
    // the right. Text longer than its span starts at Left.
    struct Case {
        int Left, Right;
        std::string Text;
        int Column;
    } cases[] = {
        {1, 80, "abcde", 38}, {1, 80, "abcdef", 38},
        {1, 80, "abcd", 39},  {10, 70, std::string(20, 'x'), 30},
        {5, 8, "toolong", 5},
    };
    for (const Case& c : cases) {
        TestScreen s;
        CentreInSpan(s.Screen, c.Left, c.Right, 2, 0x07, c.Text);
        // For a row left blank, npos + 1 wraps round to 0, which is no valid column, so the
        // comparison fails as it should.
        EXPECT_EQ(s.Row(2).find_first_not_of(' ') + 1, static_cast<std::size_t>(c.Column))
            << c.Text;
    }
    TestScreen s;
    // The text is cut to the span's 80 columns; the other 20 characters must not run on into row
    // 4.
    CentreColours(s.Screen, 1, 80, 3, 15, 1, std::string(100, 'y'));
    EXPECT_EQ(s.Row(3), std::string(80, 'y'));
    EXPECT_EQ(s.Row(4), std::string(80, ' '));
    EXPECT_EQ(ScreenAttrAt(s.Screen, 1, 3), 0x1F);
}

TEST(TextScreen, AttributesAndRows) {
    // The background goes into the high four bits and the foreground into the low four: 1 * 16 +
    // 15 = 0x1F.
    EXPECT_EQ(MakeAttr(15, 1), 0x1F);
    EXPECT_EQ(MakeAttr(0, 7), 0x70);
    EXPECT_EQ(MakeAttr(14, 1), 0x1E);
    EXPECT_EQ(MakeAttr(7, 0), 0x07);
    EXPECT_EQ(CharRow(0, 'c'), "");
    EXPECT_EQ(CharRow(80, 'c').size(), 80u);
    // One more than a row's width gives a single character, not a row cut to 80.
    EXPECT_EQ(CharRow(81, 'c'), "c");
    TestScreen s;
    FillArea(s.Screen, 1, 5, 80, 4, 1, 2, '#'); // bottom above top
    EXPECT_EQ(s.Row(4), std::string(80, ' '));
    FillArea(s.Screen, 3, 2, 5, 3, 14, 4, '#');
    EXPECT_EQ(s.Row(3).substr(0, 6), "  ### ");
    EXPECT_EQ(ScreenAttrAt(s.Screen, 5, 3), 0x4E);
}

TEST(TextScreen, WriteHereAndTheCursor) {
    TestScreen s;
    s.Screen.CurrentAttr = 0x1E;
    MoveCursor(s.Screen, 76, 5);
    WriteHere(s.Screen, "abcd"); // ends in column 79
    EXPECT_EQ(CursorColumn(s.Screen), 80);
    MoveCursor(s.Screen, 76, 6);
    WriteHere(s.Screen, "abcde"); // ends in column 80: the move is ignored
    EXPECT_EQ(CursorColumn(s.Screen), 76);
    // The text itself was written up to column 80; only the cursor move to column 81 was refused.
    EXPECT_EQ(ScreenAttrAt(s.Screen, 80, 6), 0x1E);
    // Column 81 and row 26 are both off the screen. Each call is ignored as a whole, so the cursor
    // stays in row 6.
    MoveCursor(s.Screen, 81, 1);
    MoveCursor(s.Screen, 1, 26);
    EXPECT_EQ(CursorRow(s.Screen), 6);
    CursorOff(s.Screen);
    EXPECT_GT(s.Screen.CursorStart, s.Screen.CursorEnd);
    CursorOn(s.Screen);
    EXPECT_EQ(s.Screen.CursorStart, 6);
    EXPECT_EQ(s.Screen.CursorEnd, 7);
}

TEST(TextScreen, MonochromeVideo) {
    HeadlessConsole console(25, false);
    ScreenState screen;
    DetectVideo(screen, console);
    KeyboardState keyboard;
    // Must follow DetectVideo, because the keyboard state takes its monochrome flag from the
    // screen.
    StartKeyboard(keyboard, screen);
    EXPECT_FALSE(ColourScreen(screen));
    EXPECT_EQ(CurrentVideoMode(screen), 7);
    EXPECT_TRUE(keyboard.MonoScreen);
    BlinkOff(screen);
    // On a monochrome screen the request has no effect.
    EXPECT_FALSE(screen.BlinkOff);
    CursorOn(screen);
    EXPECT_EQ(screen.CursorStart, 12);
    EXPECT_EQ(screen.CursorEnd, 13);
}

TEST(TextScreen, WindowInsertAndDeleteLine) {
    TestScreen s;
    for (int row = 1; row <= 25; ++row)
        WriteAt(s.Screen, 1, row, 0x07, std::to_string(row));
    // From here on MoveCursor counts from the window's corner, so (1, 1) is screen row 2.
    SetConsoleWindow(s.Screen, 1, 2, 80, 24);
    MoveCursor(s.Screen, 1, 1);
    EXPECT_EQ(s.Screen.CursorRow, 2);
    s.Screen.CurrentAttr = 0x1F;
    // Rows 3 to 24 move up by one, and row 24 opens as a blank in the current attribute.
    ConsoleDeleteLine(s.Screen);
    EXPECT_EQ(s.Row(2).substr(0, 2), "3 ");
    EXPECT_EQ(s.Row(23).substr(0, 2), "24");
    EXPECT_EQ(s.Row(24), std::string(80, ' '));
    EXPECT_EQ(ScreenAttrAt(s.Screen, 1, 24), 0x1F);
    EXPECT_EQ(s.Row(25).substr(0, 2), "25"); // outside the window: untouched
    // Rows 2 to 23 move down again, and the blank in row 24 falls out of the window. The old row 2
    // does not come back.
    ConsoleInsertLine(s.Screen);
    EXPECT_EQ(s.Row(2), std::string(80, ' '));
    EXPECT_EQ(s.Row(3).substr(0, 2), "3 ");
    EXPECT_EQ(s.Row(1).substr(0, 2), "1 ");
    // One scroll for each of the two calls.
    EXPECT_EQ(s.Console.Scrolls, 2u);
}

// Each byte of a run is its code page 437 glyph, printable ASCII and the rest alike, in the
// run's attribute, and the cells beside the run stay as they were.
TEST(TextScreen, WriteAtGivesEachByteItsCodePage437Cell) {
    // Some literals are split because a hex escape would otherwise take the letters a to f after
    // it as further digits. The run with NUL needs its length given, or it would end at the first
    // byte.
    const std::pair<const char*, std::string> runs[] = {
        {"printable ASCII", "The quick brown fox, 42 times!"},
        {"its first and last bytes", " ~"},
        {"DEL after it", "ab\x7F"},
        {"a control before it", "\x1F"
                                "ab"},
        {"NUL", std::string("a\0b", 3)},
        {"a box line among letters", "ab\xB3"
                                     "cd"},
        {"the last code", "\xFF"},
        {"a long run with one high byte", std::string(70, 'x') + "\xDB"},
    };
    for (const auto& [what, run] : runs) {
        TestScreen s;
        WriteAt(s.Screen, 5, 2, 0x1E, run);
        for (std::size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ(ScreenCellAt(s.Screen, 5 + static_cast<int>(i), 2),
                      Cp437Cell(static_cast<std::uint8_t>(run[i]), 0x1E))
                << what << ", byte " << i;
        // A default Cell is what the blank screen holds, so this also catches a change of
        // attribute alone beside the run.
        EXPECT_EQ(ScreenCellAt(s.Screen, 4, 2), Cell{}) << what;
        EXPECT_EQ(ScreenCellAt(s.Screen, 5 + static_cast<int>(run.size()), 2), Cell{}) << what;
    }
}

// Deleting or inserting a line inside a window moves the window's rows below the cursor by
// one and blanks the row that opens, whether the window spans the screen or part of it.
TEST(TextScreen, WindowLinesMoveBelowTheCursor) {
    struct Case {
        const char* What;
        int Left, Right;
        bool Insert;
    };
    const Case cases[] = {
        {"delete, whole width", 1, 80, false},
        {"insert, whole width", 1, 80, true},
        {"delete, part of the width", 5, 60, false},
        {"insert, part of the width", 5, 60, true},
    };
    // Row row's own 80 characters, its number first.
    auto label = [](int row) {
        // Cut to 79 characters and closed with '>', the label is exactly 80 wide and marks both
        // ends of the row, so a shift sideways would show as well.
        return ("<" + std::to_string(row) + std::string(80, '=')).substr(0, 79) + ">";
    };
    for (const Case& c : cases) {
        TestScreen s;
        for (int row = 1; row <= 25; ++row)
            WriteAt(s.Screen, 1, row, 0x07, label(row));
        SetConsoleWindow(s.Screen, c.Left, 3, c.Right, 20);
        MoveCursor(s.Screen, 1, 6); // screen row 8
        s.Screen.CurrentAttr = 0x1F;
        if (c.Insert)
            ConsoleInsertLine(s.Screen);
        else
            ConsoleDeleteLine(s.Screen);
        // Inserting opens the cursor's row; deleting opens the window's last row.
        const int opened = c.Insert ? 8 : 20;
        for (int row = 1; row <= 25; ++row) {
            // The row whose text should now stand here. After an insert row 9 shows row 8 and row
            // 20 shows row 19; after a delete row 8 shows row 9 and row 19 shows row 20. Rows
            // outside 8 to 20 keep their own.
            int from = row;
            if (row >= 8 && row <= 20 && row != opened)
                from = c.Insert ? row - 1 : row + 1;
            std::string expected = label(row);
            std::string inside = row == opened ? std::string(80, ' ') : label(from);
            // Only the window's columns change. For 5 to 60 that is 56 characters from index 4,
            // and the row keeps its own label on both sides.
            expected.replace(static_cast<std::size_t>(c.Left - 1),
                             static_cast<std::size_t>(c.Right - c.Left + 1),
                             inside.substr(static_cast<std::size_t>(c.Left - 1),
                                           static_cast<std::size_t>(c.Right - c.Left + 1)));
            EXPECT_EQ(s.Row(row), expected) << c.What << ", row " << row;
        }
        EXPECT_EQ(ScreenAttrAt(s.Screen, c.Left, opened), 0x1F) << c.What;
    }
}

TEST(Keyboard, ExtendedKeysAndUpperCase) {
    HeadlessConsole console;
    ScreenState screen;
    DetectVideo(screen, console);
    console.PushChar('a');
    console.PushScan(scan::Home);
    console.PushChar('G');
    EXPECT_EQ(GetKey(screen), (Key{false, 'a'}));
    // Home has the same number as 'G', so only the extended flag tells this key from the next one.
    EXPECT_EQ(GetKey(screen), (Key{true, scan::Home}));
    EXPECT_EQ(GetKey(screen), (Key{false, 'G'})); // the letter with Home's code stays a letter
    // Only a to z change; accented letters above 127 stay as they are.
    EXPECT_EQ(UpperCase("aZ 9\x82\x84\xa4z").View(), "AZ 9\x82\x84\xa4Z");
    // The function sees a bare number and treats a scan code like a letter: 118 is 'v' and becomes
    // 86. Callers therefore have to check for an extended key first.
    EXPECT_EQ(UpperCaseChar(scan::CtrlPgDn), scan::ShiftF3);
    EXPECT_EQ(UpperCaseChar(scan::CtrlPgUp), scan::CtrlPgUp);
    EXPECT_EQ(UpperCaseChar(scan::AltF1), scan::Up); // 'h' upper-cased
}

} // namespace
} // namespace tome
