/*
 * Runs the one-line input field, for code page 437 text and for UTF-8, from scripted keys on a
 * headless console. The keys are queued before the edit call, which then reads until a key ends
 * the input, so each script must contain its ending key. Two pictures are compared: the console's
 * last frame, taken while that key was awaited, and the cell buffer as the editor left it. Insert
 * mode lives in the keyboard state and outlasts a call, so tests that need a known mode start with
 * a new Editor. The last test turns to the plain key reads and their treatment of characters
 * outside code page 437.
 */
#include "fixture/key_script.h"
#include "screen/line_editor.h"
#include "support/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tome::test {
namespace {

constexpr std::string_view FindPrompt = " Text to find: "; // 15 columns: the field is 16 to 52
// The bottom row, so anything written beyond its last column would leave the buffer.
constexpr int Row = 25;
constexpr int FieldStart = 16;
// 37 cells, the length passed to the edit calls: 16 + 37 - 1 = 52.
constexpr int FieldEnd = 52;
constexpr std::uint8_t CallerAttr = 0x4E; // yellow on red, to tell it from the field
// One letter more than the field holds: 26 capitals and 12 small letters, 'a' to 'l'.
const std::string Letters38 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl";

// A screen and keyboard on the headless console, with the bottom row filled with '#'.
struct Editor {
    // The order matters: the keyboard state is set up from a screen that DetectVideo has already
    // filled in. The '#' cells in 0x70 reveal any write behind the field, and hiding the cursor
    // first proves that the editor itself switches it on.
    explicit Editor(bool colour = true) : Console(25, colour) {
        DetectVideo(Screen, Console);
        StartKeyboard(Keyboard, Screen);
        WriteAt(Screen, 1, Row, 0x70, std::string(80, '#'));
        CursorOff(Screen);
    }

    // EditUtf8Line: typed (characters of any script) and then the script's keys.
    std::string EditUtf8(std::string initial, std::string_view typed, std::string_view script) {
        // The typed characters are queued ahead of the script, so they always arrive before its
        // first key.
        PushUtf8(Console, typed);
        PushKeys(Console, script);
        // Set before each call because the editor takes the prompt's background and the finished
        // line's colours from it.
        Screen.CurrentAttr = CallerAttr;
        Key last = EditUtf8Line(Screen, Keyboard, 1, Row, 37, FindPrompt, initial);
        LastKey = last.Code;
        LastExtended = last.Extended;
        return initial;
    }
    // The editor changes initial in place, and this copy is returned as the result. The ending key
    // is kept in LastKey and LastExtended.
    std::string Edit(std::string initial, std::string_view script) {
        PushKeys(Console, script);
        Screen.CurrentAttr = CallerAttr;
        Key last = EditLine(Screen, Keyboard, 1, Row, 37, FindPrompt, initial);
        LastKey = last.Code;
        LastExtended = last.Extended;
        return initial;
    }
    // A cell of the frame shown while the last key was awaited.
    const Cell& Shown(int column) const {
        return Console.LastFrame[static_cast<std::size_t>((Row - 1) * 80 + column - 1)];
    }
    // A cell of the buffer as it stands after the call, when the field has been redrawn in the
    // caller's colours.
    const Cell& Now(int column) const {
        return Screen.Cells[static_cast<std::size_t>((Row - 1) * 80 + column - 1)];
    }

    HeadlessConsole Console;
    ScreenState Screen;
    KeyboardState Keyboard;
    std::uint8_t LastKey = 0;
    // Tells a scan code from a character with the same number; LastKey alone is ambiguous.
    bool LastExtended = false;
};

// One run of EditLine. LastKey holds either a character code or a scan code, and the test works
// out from its value whether the key must be extended.
struct EditCase {
    const char* Name;
    std::string Initial;
    std::string Script;
    std::string Result;
    std::uint8_t LastKey;
    int CursorCell; // field cell (from 1) of the cursor while the ending key was awaited
};

TEST(EditLine, Keys) {
    const std::string full37 = Letters38.substr(0, 37);
    // In a full field the cursor rests on cell 37, on the last letter and not behind it. So
    // Backspace there removes the 36th letter, 'j', and keeps the 37th, 'k'; and when X and Y are
    // overwritten at the end, both go into cell 37 and only Y remains. For Esc the cursor cell
    // belongs to the edited text, "d", since the frame was shown before Esc was read.
    const EditCase cases[] = {
        {"typing first replaces", "abc", "x<Enter>", "x", KeyEnter, 2},
        {"Home first keeps, inserts", "abc", "<Home>x<Enter>", "xabc", KeyEnter, 2},
        {"Left first keeps", "abc", "<Left>x<Enter>", "abxc", KeyEnter, 4},
        {"unlisted first key keeps", "abc", "<Tab>x<Enter>", "abcx", KeyEnter, 5},
        {"tilde typed first replaces", "abc", "~x<Enter>", "~x", KeyEnter, 3},
        {"accented letter typed first replaces", "caf", "<c142>rger<Enter>", "\x8Erger", KeyEnter,
         6},
        {"box drawing and Greek are typed", "", "<c201><c224><c255>x<Enter>", "\xC9\xE0\xFFx",
         KeyEnter, 5},
        {"accented letters edited like any other", "", "caf<c130><BS><c130><Left><Del><Enter>",
         "caf", KeyEnter, 4},
        {"F1, the code of ';', is not typed", "abc", "<F1><Enter>", "abc", KeyEnter, 4},
        {"closing brace is typed", "", "a}b<Enter>", "a}b", KeyEnter, 4},
        {"Del behind the text", "abc", "<Del><Enter>", "abc", KeyEnter, 4},
        {"Del at the start", "abc", "<Home><Del><Enter>", "bc", KeyEnter, 1},
        {"Backspace", "abc", "<BS><Enter>", "ab", KeyEnter, 3},
        {"Backspace at the start", "abc", "<Home><BS><Enter>", "abc", KeyEnter, 1},
        {"Right stops behind the text", "abc", "<Home><Right><Right><Right><Right>x<Enter>", "abcx",
         KeyEnter, 5},
        {"End", "abc", "<Home><End>x<Enter>", "abcx", KeyEnter, 5},
        {"overwrite", "abc", "<Home><Ins>xy<Enter>", "xyc", KeyEnter, 3},
        {"Esc gives back the initial text", "abc", "de<BS><Esc>", "abc", KeyEsc, 2},
        {"Up ends like Enter", "abc", "d<Up>", "d", scan::Up, 2},
        {"Down ends like Enter", "abc", "d<Down>", "d", scan::Down, 2},
        {"full field ignores the 38th", "", Letters38 + "<Enter>", full37, KeyEnter, 37},
        {"Backspace in a full field", "", Letters38 + "<BS><Enter>",
         full37.substr(0, 35) + full37[36], KeyEnter, 36},
        {"inserting into a full field", full37, "<Home>x<Enter>", full37, KeyEnter, 1},
        {"overwriting the last cell", full37, "<Ins><End>XY<Enter>", full37.substr(0, 36) + "Y",
         KeyEnter, 37},
        {"End in a full field", full37, "<End><Enter>", full37, KeyEnter, 37},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new Editor for each case: the cases that press Ins would otherwise leave overwrite
        // mode on for the next one.
        Editor editor;
        EXPECT_EQ(editor.Edit(c.Initial, c.Script), c.Result);
        EXPECT_EQ(editor.LastKey, c.LastKey);
        EXPECT_EQ(editor.LastExtended, c.LastKey == scan::Up || c.LastKey == scan::Down);
        // The script must be used up exactly: a key left over means the input ended too early, a
        // read past the end means it ended too late.
        EXPECT_TRUE(editor.Console.Keys.empty());
        EXPECT_EQ(editor.Console.ReadsPastEnd, 0u);
        // Field cell 1 is screen column 16, so cell 37 is column 52.
        EXPECT_EQ(editor.Console.LastFrameInfo.CursorColumn, FieldStart + c.CursorCell - 1);
        EXPECT_EQ(editor.Console.LastFrameInfo.CursorRow, Row);
    }
}

TEST(EditLine, FieldWhileEditingAndAfterwards) {
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        Editor editor(colour);
        // White on blue in colour, black on light grey in monochrome.
        std::uint8_t field = colour ? 0x1F : 0x70;
        std::string result = editor.Edit("abc", "<Enter>");

        // While editing: the prompt in white on the caller's background, then the field.
        for (int column = 1; column < FieldStart; ++column) {
            EXPECT_EQ(Cp437Of(editor.Shown(column)),
                      FindPrompt[static_cast<std::size_t>(column - 1)]);
            // The caller's 0x4E keeps its background 4 and gets foreground 15, which gives 0x4F.
            EXPECT_EQ(editor.Shown(column).Attr, 0x4F) << column;
        }
        for (int column = FieldStart; column <= FieldEnd; ++column) {
            EXPECT_EQ(Cp437Of(editor.Shown(column)),
                      column < FieldStart + 3 ? "abc"[column - FieldStart] : ' ');
            EXPECT_EQ(editor.Shown(column).Attr, field) << column;
        }
        EXPECT_EQ(editor.Shown(FieldEnd + 1), (Cell{'#', 0x70}));
        // Column 19, the blank behind the three letters.
        EXPECT_EQ(editor.Console.LastFrameInfo.CursorColumn, FieldStart + 3);
        EXPECT_EQ(editor.Console.LastFrameInfo.CursorStart, colour ? 6 : 12);
        EXPECT_EQ(editor.Console.LastFrameInfo.CursorEnd, colour ? 7 : 13);

        // Afterwards: prompt, text and blanks to the field's end in the caller's attribute.
        EXPECT_EQ(result, "abc");
        // 15 columns of prompt, 3 of text and 34 blanks make the 52 columns up to the field's end.
        std::string expected = std::string(FindPrompt) + "abc" + std::string(34, ' ');
        for (int column = 1; column <= FieldEnd; ++column)
            EXPECT_EQ(editor.Now(column),
                      (Cp437Cell(
                          static_cast<std::uint8_t>(expected[static_cast<std::size_t>(column - 1)]),
                          CallerAttr)))
                << column;
        EXPECT_EQ(editor.Now(FieldEnd + 1), (Cell{'#', 0x70}));
        EXPECT_EQ(editor.Screen.CurrentAttr, CallerAttr);
        EXPECT_LE(editor.Screen.CursorStart, editor.Screen.CursorEnd); // still visible
        // The cursor is left in column 53, behind the whole field and not behind the text.
        EXPECT_EQ(editor.Screen.CursorColumn, FieldEnd + 1);
    }
}

TEST(EditLine, EscShowsTheInitialTextAgain) {
    Editor editor;
    // The keys turn the text into "xcdef" before Esc. The returned string is not looked at here;
    // what counts is that the row is drawn again with "abcdef".
    editor.Edit("abcdef", "<Home><Del><Del>x<Esc>");
    std::string expected = std::string(FindPrompt) + "abcdef" + std::string(31, ' ');
    for (int column = 1; column <= FieldEnd; ++column)
        EXPECT_EQ(Cp437Of(editor.Now(column)),
                  static_cast<std::uint8_t>(expected[static_cast<std::size_t>(column - 1)]))
            << column;
}

TEST(EditLine, InsertModeCarriesOverToTheNextField) {
    Editor editor;
    EXPECT_TRUE(editor.Keyboard.InsertMode);
    // Ins switches the mode off, and no later call resets it. The next field therefore overwrites
    // 'a' with 'x', until the third script presses Ins again.
    editor.Edit("", "<Ins><Enter>");
    EXPECT_FALSE(editor.Keyboard.InsertMode);
    EXPECT_EQ(editor.Edit("abc", "<Home>x<Enter>"), "xbc");
    EXPECT_EQ(editor.Edit("abc", "<Ins><Home>x<Enter>"), "xabc");
    EXPECT_TRUE(editor.Keyboard.InsertMode);
}

// The field for any script: the cursor stands on the cell after the characters before it,
// a wide character taking two cells and a mark none.
TEST(EditUtf8Line, KeysAndTheCursor) {
    // 18 wide characters fill 36 of the 37 cells, leaving one: enough for "x" but not for another
    // wide character.
    const std::string han18 = [] {
        std::string text;
        for (int k = 0; k < 18; ++k)
            text += "中";
        return text;
    }();
    // The cursor cell follows from the widths: two wide characters take cells 1 to 4, so the
    // cursor stands on 5, and Left moves it back two cells to 3. A letter and its mark are passed
    // or deleted as one.
    const struct {
        const char* Name;
        std::string Initial, Typed, Script, Result;
        int CursorCell;
    } cases[] = {
        {"wide characters", "", "中文", "<Enter>", "中文", 5},
        {"Left over a wide character", "", "中文", "<Left><Enter>", "中文", 3},
        {"Left over a letter and its mark", "", "ae\u0301", "<Left><Enter>", "ae\u0301", 2},
        {"Backspace takes the mark with its letter", "", "ae\u0301", "<BS><Enter>", "a", 2},
        {"Del in the middle", "", "αβγ", "<Home><Right><Del><Enter>", "αγ", 2},
        {"the initial text stays for a key that types nothing", "жук", "", "<End><Enter>", "жук",
         4},
        {"a character typed first replaces the initial text", "жук", "л", "<Enter>", "л", 2},
        {"a full field keeps the cursor on its last cell", "", han18 + "x", "<Enter>", han18 + "x",
         37},
        {"no room for a wide character in the last column", "", han18 + "中", "<Enter>", han18, 37},
        {"code page 437 letters typed as their codes", "", "", "<c130><c225><Enter>", "éß", 3},
        {"Esc gives the initial text back", "жук", "л", "<Esc>", "жук", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Editor editor;
        std::string result = editor.EditUtf8(c.Initial, c.Typed, c.Script);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(editor.Console.ReadsPastEnd, 0u);
        // Compared for Enter only. When Esc was awaited, the frame still showed the typed text and
        // not the initial text that Esc brings back.
        if (std::string_view(c.Script).ends_with("<Enter>")) {
            EXPECT_EQ(editor.Console.LastFrameInfo.CursorColumn, FieldStart + c.CursorCell - 1);
        }
    }
}

TEST(EditUtf8Line, FieldWhileEditingAndAfterwards) {
    Editor editor;
    std::string result = editor.EditUtf8("", "中a", "<Enter>");
    EXPECT_EQ(result, "中a");
    EXPECT_EQ(editor.Shown(FieldStart).Ch, U'中');
    // The second cell of a wide character is a tail, so the 'a' that follows stands in the field's
    // third cell.
    EXPECT_EQ(editor.Shown(FieldStart + 1).Kind, CellKind::Tail);
    EXPECT_EQ(editor.Shown(FieldStart + 2).Ch, U'a');
    for (int column = FieldStart; column <= FieldEnd; ++column)
        EXPECT_EQ(editor.Shown(column).Attr, 0x1F) << column;
    EXPECT_EQ(editor.Shown(FieldEnd + 1), (Cell{'#', 0x70}));
    // Afterwards: the text and the blanks to the field's end in the caller's attribute.
    EXPECT_EQ(editor.Now(FieldStart).Ch, U'中');
    for (int column = 1; column <= FieldEnd; ++column)
        EXPECT_EQ(editor.Now(column).Attr, CallerAttr) << column;
    // The text takes three columns, so the fourth cell is the first blank.
    EXPECT_EQ(editor.Now(FieldStart + 3), Cp437Cell(' ', CallerAttr));
    EXPECT_EQ(editor.Now(FieldEnd + 1), (Cell{'#', 0x70}));
    EXPECT_EQ(editor.Screen.CursorColumn, FieldEnd + 1);
}

// A character that code page 437 lacks reaches only the field for any script: every other
// read, the key test and the wait pass it over, so a long command neither blocks on it nor
// takes it for a key.
TEST(GetKey, CharactersBeyondCodePage437) {
    Editor editor;
    PushUtf8(editor.Console, "жa");
    // The first character is dropped without a result, and the same call goes on to return the 'a'
    // behind it.
    EXPECT_EQ(GetKey(editor.Screen), (Key{false, 'a'}));
    PushUtf8(editor.Console, "ж");
    // The character comes as an extended key with code 0, so it cannot be mistaken for a letter by
    // its code.
    EXPECT_EQ(GetCharacterKey(editor.Screen), (Key{true, 0, 0, U'ж'}));
    PushUtf8(editor.Console, "ж");
    EXPECT_FALSE(editor.Console.KeyAvailable());
    EXPECT_FALSE(EscPressed(editor.Screen));
    PushUtf8(editor.Console, "ж");
    EXPECT_FALSE(WaitMillisecondsOrKey(editor.Screen, 1500));
    // The wait ran its full length on the console's own clock, which also shows that none of the
    // earlier calls let time pass.
    EXPECT_EQ(editor.Console.ClockMs, 1500u);
    // The characters passed over are really taken out of the queue, so they cannot turn up in a
    // later read.
    EXPECT_TRUE(editor.Console.Keys.empty());
    EXPECT_EQ(editor.Console.ReadsPastEnd, 0u);
}

} // namespace
} // namespace tome::test
