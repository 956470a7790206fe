/*
 * Scripted keys drive the one-row dialogs at the foot of an 80 by 25 screen: letter choices, yes
 * or no, a text field, a message and the question before quitting. Each test starts a fresh
 * reader, queues the keys and then runs the dialog, which takes them from the console. What it
 * looked like while open is read from the console's last frame, since the dialog has already
 * closed when the call returns. A snapshot taken before the dialog then shows whether the page,
 * bar and cursor came back.
 */
#include "dialogs/prompt_dialogs.h"
#include "fixture/key_script.h"
#include "fixture/test_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tome::test {
namespace {

// Both the bar's row and the number of rows saved. The fixture gives its reader no size, so this
// has to agree with the reader's default.
constexpr int Bottom = 25;

// Forty lines are more than 25 rows can show, so text fills the page above the bar.
DocumentPlan SmallDocument() {
    DocumentPlan plan;
    plan.Title = "Dialogs";
    for (int i = 1; i <= 40; ++i)
        plan.Lines.push_back("Text line " + std::to_string(i));
    return plan;
}

// A started reader and the screen it showed before the dialog.
struct DialogFixture {
    // The snapshot must follow the start, which draws the page, and come before any key is queued.
    DialogFixture() : T(SmallDocument()) {
        T.Start();
        for (int row = 1; row <= Bottom; ++row)
            Before.push_back(T.RowText(row));
        BarAttr = T.AttrAt(40, Bottom);
    }
    // Text is compared on all 25 rows, but colour only at column 40 of the bar. A start line above
    // the end line is how a hidden cursor reads, and a count of zero proves the dialog asked for
    // no key beyond the script.
    void ExpectScreenAsBefore() const {
        for (int row = 1; row <= Bottom; ++row)
            EXPECT_EQ(T.RowText(row), Before[static_cast<std::size_t>(row - 1)]) << "row " << row;
        EXPECT_EQ(T.AttrAt(40, Bottom), BarAttr);
        EXPECT_GT(T.Session.Screen.CursorStart, T.Session.Screen.CursorEnd) << "cursor shows";
        EXPECT_EQ(T.Session.Screen.CurrentAttr, T.Session.View.TextColour);
        EXPECT_EQ(T.Console.ReadsPastEnd, 0u);
    }
    // The bottom row as the console showed it while the last key was awaited.
    std::string ShownBottom() const {
        std::string text;
        for (int column = 1; column <= 80; ++column)
            text += static_cast<char>(Cp437Of(
                T.Console.LastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)]));
        return text;
    }
    // Columns count from 1 and cells from 0: column 80 of row 25 is cell 24 * 80 + 79 = 1999.
    std::uint8_t ShownAttr(int column) const {
        return T.Console.LastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)].Attr;
    }

    TestReader T;
    std::vector<std::string> Before;
    std::uint8_t BarAttr;
};

// The last character that is not a blank is the default answer, and the blanks after it belong to
// the coloured strip. The tests work out both the cursor column and the strip's width from these
// strings.
constexpr std::string_view Quit = "  Quit? (Y/N) Y  ";
constexpr std::string_view ScopeL = " <G>lobal or <L>ocal search? L ";
constexpr std::string_view Range =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
constexpr std::string_view Printer =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
constexpr std::string_view Overwrite = " File already exists, Overwrite? (Y/N) Y ";

// No default is listed, because Enter has to give the letter the question ends in. Letters are
// capitals, and a small letter typed must come back as its capital.
struct ChoiceCase {
    std::string_view Question;
    std::string_view Letters;
    std::string Script;
    std::uint8_t Answer;
};

TEST(AskChoice, Keys) {
    const ChoiceCase cases[] = {
        {Quit, "YN", "y", 'Y'},
        {Quit, "YN", "N", 'N'},
        {Quit, "YN", "<Enter>", 'Y'},
        {Quit, "YN", "<Esc>", KeyEsc},
        {Quit, "YN", "<ShiftF6>x1 n", 'N'}, // Shift-F6 has the code of Y
        {ScopeL, "GL", "<Enter>", 'L'},
        {ScopeL, "GL", "<Home>g", 'G'}, // Home has the code of G
        {ScopeL, "GL", "l", 'L'},
        {Range, "WSC", "<Enter>", 'S'},
        {Range, "WSC", "<Del><ShiftF4><F9>c", 'C'}, // Del, Shift-F4, F9: S, W, C
        {Range, "WSC", "w", 'W'},
        {Range, "WSC", "<Esc>", KeyEsc},
        {Printer, "HE", "<Up>h", 'H'}, // Up has the code of H
        {Printer, "HE", "<Enter>", 'E'},
        {Overwrite, "YN", "<Enter>", 'Y'},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(std::string(c.Question) + " / " + c.Script);
        DialogFixture f;
        std::uint8_t attr = c.Question == Quit ? MakeAttr(7, 0) : f.T.Session.View.PromptColour;
        // Keys go in before the call, since the dialog does not return until it has read its
        // answer.
        PushKeys(f.T.Console, c.Script);
        EXPECT_EQ(AskChoice(f.T.Session, c.Question, c.Letters, true, attr), c.Answer);
        EXPECT_TRUE(f.T.Console.Keys.empty());

        // While asking: the question from column 1, the bar beyond it, the cursor on the default.
        std::string shown = f.ShownBottom();
        EXPECT_EQ(shown.substr(0, c.Question.size()), c.Question);
        // Quit has 17 characters, so the bar must show unchanged from column 18 on.
        EXPECT_EQ(shown.substr(c.Question.size()), f.Before[Bottom - 1].substr(c.Question.size()));
        EXPECT_EQ(f.ShownAttr(1), attr);
        EXPECT_EQ(f.ShownAttr(static_cast<int>(c.Question.size())), attr);
        EXPECT_EQ(f.ShownAttr(80), f.BarAttr);
        const Frame& frame = f.T.Console.LastFrameInfo;
        // In Quit the default Y has index 14, which is column 15.
        int defaultColumn = static_cast<int>(c.Question.find_last_not_of(' ')) + 1;
        EXPECT_EQ(frame.CursorColumn, defaultColumn);
        EXPECT_EQ(frame.CursorRow, Bottom);
        EXPECT_LE(frame.CursorStart, frame.CursorEnd);
        f.ExpectScreenAsBefore();
    }
}

// Unlike the choices above, Esc is no answer here: the dialog reads on until Y, N or Enter.
TEST(AskYesNo, OnlyYNAndEnterAnswer) {
    const std::pair<std::string, bool> cases[] = {
        {"y", true},      {"n", false}, {"<Enter>", true}, {"<Esc><ShiftF6><Esc>N", false},
        {"<Esc>Y", true},
    };
    for (const auto& [script, answer] : cases) {
        SCOPED_TRACE(script);
        DialogFixture f;
        PushKeys(f.T.Console, script);
        EXPECT_EQ(AskYesNo(f.T.Session, "Pause after each page"), answer);
        EXPECT_TRUE(f.T.Console.Keys.empty());
        EXPECT_EQ(f.ShownBottom().substr(0, 33), " Pause after each page ? (Y/N) Y ");
        EXPECT_EQ(f.ShownAttr(1), f.T.Session.View.PromptColour);
        // The question is 33 characters with one blank at the end, so its default Y stands in
        // column 32.
        EXPECT_EQ(f.T.Console.LastFrameInfo.CursorColumn, 32);
        f.ExpectScreenAsBefore();
    }
}

TEST(PromptText, ReturnsTheTextOrNoneOnEsc) {
    struct Case {
        std::string Script;
        std::optional<std::string> Result;
    };
    // A first typed character replaces the default, so "new" does not join "old". End keeps it for
    // editing: "old" and "er" give "older". Up and Down accept the text as Enter does.
    const Case cases[] = {
        {"new<Enter>", "new"},
        {"new<Esc>", std::nullopt},
        {"<End>er<Up>", "older"},
        {"x<Down>", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        DialogFixture f;
        PushKeys(f.T.Console, c.Script);
        EXPECT_EQ(PromptText(f.T.Session, "Text to find: ", "old"), c.Result);
        EXPECT_EQ(f.ShownBottom().substr(0, 15), " Text to find: ");
        EXPECT_EQ(f.ShownAttr(15), 0x1F);
        EXPECT_EQ(f.ShownAttr(16), 0x1F); // the field
        // The label takes columns 1 to 15 and the field 37 more, 16 to 52; the bar goes on at 53.
        EXPECT_EQ(f.ShownAttr(52), 0x1F);
        EXPECT_EQ(f.ShownAttr(53), f.BarAttr);
        f.ExpectScreenAsBefore();
    }
}

// Of 50 characters the 37 that fit the field are kept, and Enter returns the cut text rather than
// the full default.
TEST(PromptText, DefaultIsCutToTheField) {
    DialogFixture f;
    PushKeys(f.T.Console, "<Enter>");
    EXPECT_EQ(PromptText(f.T.Session, "Filename to send to: ", std::string(50, 'f')),
              std::string(37, 'f'));
}

TEST(ShowMessage, WaitsForEscOnly) {
    DialogFixture f;
    // Alt-] is an extended key with the code of Esc, 27, so it must not close the message.
    PushKeys(f.T.Console, "<Enter>x<AltRightBracket><Esc>");
    ShowMessage(f.T.Session, "File write error");
    EXPECT_TRUE(f.T.Console.Keys.empty());
    std::string line = "  File write error.  Press Esc.  ";
    EXPECT_EQ(f.ShownBottom().substr(0, line.size()), line);
    EXPECT_EQ(f.ShownAttr(1), f.T.Session.View.PromptColour);
    EXPECT_EQ(f.ShownAttr(static_cast<int>(line.size())), f.T.Session.View.PromptColour);
    // With nothing to choose or type, the cursor stays hidden, unlike in the questions.
    EXPECT_GT(f.T.Console.LastFrameInfo.CursorStart, f.T.Console.LastFrameInfo.CursorEnd);
    f.ExpectScreenAsBefore();
}

TEST(QuitQuestion, NoReturnsToThePageYesEndsTheLoop) {
    // At the question a second Esc means no, while Enter takes the default Y.
    const std::pair<std::string, bool> cases[] = {
        {"<Esc>n", false}, {"<Esc><Esc>", false},  {"<Esc><ShiftF6>N", false},
        {"<Esc>y", true},  {"<Esc><Enter>", true},
    };
    for (const auto& [script, quits] : cases) {
        SCOPED_TRACE(script);
        DialogFixture f;
        PushKeys(f.T.Console, script);
        f.T.RunKeys(); // ends with q unless the question ended the loop
        // After a yes the loop ends before reading the closing q, which leaves one key queued;
        // after a no that q is used up.
        EXPECT_EQ(f.T.Console.Keys.size(), quits ? 1u : 0u);
        if (!quits)
            f.ExpectScreenAsBefore();
    }
}

} // namespace
} // namespace tome::test
