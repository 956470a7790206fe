#include "dialogs/prompt_dialogs.h"
#include "fixture/key_script.h"
#include "fixture/test_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tome::test {
namespace {

constexpr int Bottom = 25;

DocumentPlan SmallDocument() {
    DocumentPlan plan;
    plan.title = "Dialogs";
    for (int i = 1; i <= 40; ++i)
        plan.lines.push_back("Text line " + std::to_string(i));
    return plan;
}

// A started reader and the screen it showed before the dialog.
struct DialogFixture {
    DialogFixture() : t(SmallDocument()) {
        t.Start();
        for (int row = 1; row <= Bottom; ++row)
            before.push_back(t.RowText(row));
        barAttr = t.AttrAt(40, Bottom);
    }
    void ExpectScreenAsBefore() const {
        for (int row = 1; row <= Bottom; ++row)
            EXPECT_EQ(t.RowText(row), before[static_cast<std::size_t>(row - 1)]) << "row " << row;
        EXPECT_EQ(t.AttrAt(40, Bottom), barAttr);
        EXPECT_GT(t.reader.screen.cursorStart, t.reader.screen.cursorEnd) << "cursor shows";
        EXPECT_EQ(t.reader.screen.CurrentAttr, t.reader.view.TextColour);
        EXPECT_EQ(t.console.readsPastEnd, 0u);
    }
    // The bottom row as the console showed it while the last key was awaited.
    std::string ShownBottom() const {
        std::string text;
        for (int column = 1; column <= 80; ++column)
            text += static_cast<char>(
                t.console.lastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)].ch);
        return text;
    }
    std::uint8_t ShownAttr(int column) const {
        return t.console.lastFrame[static_cast<std::size_t>((Bottom - 1) * 80 + column - 1)].attr;
    }

    TestReader t;
    std::vector<std::string> before;
    std::uint8_t barAttr;
};

constexpr std::string_view Quit = "  Quit? (Y/N) Y  ";
constexpr std::string_view ScopeL = " <G>lobal or <L>ocal search? L ";
constexpr std::string_view Range =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
constexpr std::string_view Printer =
    " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ";
constexpr std::string_view Overwrite = " File already exists, Overwrite? (Y/N) Y ";

struct ChoiceCase {
    std::string_view question;
    std::string_view letters;
    std::string script;
    std::uint8_t answer;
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
        SCOPED_TRACE(std::string(c.question) + " / " + c.script);
        DialogFixture f;
        std::uint8_t attr = c.question == Quit ? MakeAttr(7, 0) : f.t.reader.view.PromptColour;
        PushKeys(f.t.console, c.script);
        EXPECT_EQ(AskChoice(f.t.reader, c.question, c.letters, true, attr), c.answer);
        EXPECT_TRUE(f.t.console.keys.empty());

        // While asking: the question from column 1, the bar beyond it, the cursor on the default.
        std::string shown = f.ShownBottom();
        EXPECT_EQ(shown.substr(0, c.question.size()), c.question);
        EXPECT_EQ(shown.substr(c.question.size()), f.before[Bottom - 1].substr(c.question.size()));
        EXPECT_EQ(f.ShownAttr(1), attr);
        EXPECT_EQ(f.ShownAttr(static_cast<int>(c.question.size())), attr);
        EXPECT_EQ(f.ShownAttr(80), f.barAttr);
        const Frame& frame = f.t.console.lastFrameInfo;
        int defaultColumn = static_cast<int>(c.question.find_last_not_of(' ')) + 1;
        EXPECT_EQ(frame.cursorColumn, defaultColumn);
        EXPECT_EQ(frame.cursorRow, Bottom);
        EXPECT_LE(frame.cursorStart, frame.cursorEnd);
        f.ExpectScreenAsBefore();
    }
}

TEST(AskYesNo, OnlyYNAndEnterAnswer) {
    const std::pair<std::string, bool> cases[] = {
        {"y", true},      {"n", false}, {"<Enter>", true}, {"<Esc><ShiftF6><Esc>N", false},
        {"<Esc>Y", true},
    };
    for (const auto& [script, answer] : cases) {
        SCOPED_TRACE(script);
        DialogFixture f;
        PushKeys(f.t.console, script);
        EXPECT_EQ(AskYesNo(f.t.reader, "Pause after each page"), answer);
        EXPECT_TRUE(f.t.console.keys.empty());
        EXPECT_EQ(f.ShownBottom().substr(0, 33), " Pause after each page ? (Y/N) Y ");
        EXPECT_EQ(f.ShownAttr(1), f.t.reader.view.PromptColour);
        EXPECT_EQ(f.t.console.lastFrameInfo.cursorColumn, 32);
        f.ExpectScreenAsBefore();
    }
}

TEST(PromptText, ReturnsTheTextOrNoneOnEsc) {
    struct Case {
        std::string script;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"new<Enter>", "new"},
        {"new<Esc>", std::nullopt},
        {"<End>er<Up>", "older"},
        {"x<Down>", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        DialogFixture f;
        PushKeys(f.t.console, c.script);
        EXPECT_EQ(PromptText(f.t.reader, "Text to find: ", "old"), c.result);
        EXPECT_EQ(f.ShownBottom().substr(0, 15), " Text to find: ");
        EXPECT_EQ(f.ShownAttr(15), 0x1F);
        EXPECT_EQ(f.ShownAttr(16), 0x1F); // the field
        EXPECT_EQ(f.ShownAttr(52), 0x1F);
        EXPECT_EQ(f.ShownAttr(53), f.barAttr);
        f.ExpectScreenAsBefore();
    }
}

TEST(PromptText, DefaultIsCutToTheField) {
    DialogFixture f;
    PushKeys(f.t.console, "<Enter>");
    EXPECT_EQ(PromptText(f.t.reader, "Filename to send to: ", std::string(50, 'f')),
              std::string(37, 'f'));
}

TEST(ShowMessage, WaitsForEscOnly) {
    DialogFixture f;
    PushKeys(f.t.console, "<Enter>x<AltRightBracket><Esc>");
    ShowMessage(f.t.reader, "File write error");
    EXPECT_TRUE(f.t.console.keys.empty());
    std::string line = "  File write error.  Press Esc.  ";
    EXPECT_EQ(f.ShownBottom().substr(0, line.size()), line);
    EXPECT_EQ(f.ShownAttr(1), f.t.reader.view.PromptColour);
    EXPECT_EQ(f.ShownAttr(static_cast<int>(line.size())), f.t.reader.view.PromptColour);
    EXPECT_GT(f.t.console.lastFrameInfo.cursorStart, f.t.console.lastFrameInfo.cursorEnd);
    f.ExpectScreenAsBefore();
}

TEST(QuitQuestion, NoReturnsToThePageYesEndsTheLoop) {
    const std::pair<std::string, bool> cases[] = {
        {"<Esc>n", false}, {"<Esc><Esc>", false},  {"<Esc><ShiftF6>N", false},
        {"<Esc>y", true},  {"<Esc><Enter>", true},
    };
    for (const auto& [script, quits] : cases) {
        SCOPED_TRACE(script);
        DialogFixture f;
        PushKeys(f.t.console, script);
        f.t.RunKeys(); // ends with q unless the question ended the loop
        EXPECT_EQ(f.t.console.keys.size(), quits ? 1u : 0u);
        if (!quits)
            f.ExpectScreenAsBefore();
    }
}

} // namespace
} // namespace tome::test
