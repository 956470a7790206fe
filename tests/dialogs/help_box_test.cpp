// The help box: every key in two columns, only the output keys the document allows, and a
// screen as it was once it closes.
#include "dialogs/help_box.h"
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"
#include "viewer/key_loop.h"
#include "viewer/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

DocumentPlan HelpDocument(std::uint8_t rights, int labels) {
    DocumentPlan plan;
    plan.OutputRights = rights;
    for (int i = 1; i <= 60; ++i)
        plan.Lines.push_back("Line " + std::to_string(i));
    for (int k = 1; k <= labels; ++k) {
        plan.Labels.push_back("Part " + std::to_string(k));
        plan.Sections.push_back(static_cast<std::uint16_t>(k * 10));
    }
    return plan;
}

// The text the console was last shown: while the box waits for its key, that is the box.
std::string ShownText(const TestReader& t) {
    std::string text;
    for (const Cell& cell : t.Console.LastFrame)
        text += static_cast<char>(Cp437Of(cell));
    return text;
}

// The keys in their column (19 cells wide on the left, 8 on the right), then the action.
bool Shows(const TestReader& t, const std::string& keys, const std::string& action) {
    std::string shown = ShownText(t);
    for (std::size_t width : {19u, 8u}) {
        std::string entry = keys;
        entry.resize(width, ' ');
        if (shown.find(entry + action) != std::string::npos)
            return true;
    }
    return false;
}

TEST(HelpBox, ListsEveryKeyAndOnlyTheOutputKeysAllowed) {
    struct Case {
        const char* What;
        std::uint8_t Rights;
        int Labels;
        bool Print, File, Menu;
    } cases[] = {
        {"neither output", 0, 0, false, false, false},
        {"printing only", 1, 0, true, false, false},
        {"files only", 2, 2, false, true, true},
        {"both, one label", 3, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(HelpDocument(c.Rights, c.Labels));
        ASSERT_TRUE(t.Start());
        t.Char('x');
        HelpBox(t.Session, HelpBoxColumns(t.Session));
        EXPECT_TRUE(Shows(t, "Down j Space ^E ^N", "one line down"));
        EXPECT_TRUE(Shows(t, "Up k ^Y ^P", "one line up"));
        EXPECT_TRUE(Shows(t, "PgDn ^F", "one page down"));
        EXPECT_TRUE(Shows(t, "PgUp b ^B", "one page up"));
        EXPECT_TRUE(Shows(t, "Home g < ^PgUp", "the start"));
        EXPECT_TRUE(Shows(t, "End G > ^PgDn", "the end"));
        EXPECT_TRUE(Shows(t, "F /", "find a text"));
        EXPECT_TRUE(Shows(t, "R n", "find it again"));
        EXPECT_TRUE(Shows(t, "h ? F1", "this help"));
        EXPECT_TRUE(Shows(t, "Esc", "quit, asked first"));
        EXPECT_EQ(Shows(t, "P", "print"), c.Print);
        EXPECT_EQ(Shows(t, "T", "send to a file"), c.File);
        EXPECT_EQ(Shows(t, "M", "the contents menu"), c.Menu);
        // The box is framed like the info box, and the moving keys stand on the left.
        std::string shown = ShownText(t);
        EXPECT_EQ(shown[(5 - 1) * 80 + 1], '\xDA');
        EXPECT_EQ(shown.find("Down j Space"), static_cast<std::size_t>((8 - 1) * 80 + 3));
        EXPECT_EQ(shown.find("F /"), static_cast<std::size_t>((8 - 1) * 80 + 43));
        EXPECT_TRUE(t.Console.Keys.empty());
    }
}

// h, H, ? and F1 open it from the key loop; the key that closes it does nothing else, and
// the screen is cell for cell as before.
TEST(HelpBox, OpensFromTheKeyLoopAndLeavesNoTrace) {
    const Key openers[] = {{false, 'h'}, {false, 'H'}, {false, '?'}, {true, scan::F1}};
    for (Key opener : openers) {
        SCOPED_TRACE(opener.Code);
        TestReader t(HelpDocument(3, 0));
        ASSERT_TRUE(t.Start());
        const std::vector<Cell> before = t.Session.Screen.Cells;
        t.Console.Push(opener);
        t.Char('G'); // closes the box, and does not go to the end
        t.RunKeys();
        EXPECT_EQ(t.Session.View.FirstShownLine, 1);
        EXPECT_EQ(t.Session.Screen.Cells, before);
    }
}

// A new screen size while the box is open is no key: the box stays until a real one.
TEST(HelpBox, ANewSizeKeepsItOpen) {
    TestReader t(HelpDocument(3, 0));
    ASSERT_TRUE(t.Start());
    t.Char('h');
    t.Console.PushResize(40);
    t.Char('G'); // closes the box, and does not go to the end
    t.RunKeys();
    EXPECT_EQ(ScreenRows(t.Session), 40);
    EXPECT_EQ(t.Session.View.FirstShownLine, 1);
    EXPECT_EQ(t.RowText(40).substr(0, 13), " L:   38  63%");
    EXPECT_EQ(t.RowText(6).substr(0, 8), "Line 5  ");
}

// A box open while the screen narrows from a wider one is opened again on the page drawn
// afresh: nothing it covered at the old width comes back at the wrong place (the rows of a
// wider screen would run on into the next row of a narrower one), before or after it closes.
TEST(HelpBox, ABoxOpenWhileTheScreenNarrowsLeavesNoTrace) {
    struct Case {
        const char* What;
        std::uint8_t Opener;
        std::uint8_t WideColumns;
    } cases[] = {
        {"help box from 100 columns", 'h', 100},
        {"help box from 120 columns", 'h', 120},
        {"info box from 120 columns", 'I', 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(HelpDocument(3, 0));
        ASSERT_TRUE(t.Start());
        const std::vector<Cell> before = t.Session.Screen.Cells;
        t.Console.PushResize(25, c.WideColumns);
        t.Char(c.Opener);
        t.Console.PushResize(25);
        t.Char('G'); // closes the box, and does not go to the end
        t.RunKeys();
        ASSERT_EQ(t.Session.Screen.Columns, 80);
        EXPECT_EQ(t.Session.View.FirstShownLine, 1);
        for (int row = 1; row <= 25; ++row) {
            std::string want;
            for (int column = 0; column < 80; ++column)
                want += static_cast<char>(
                    Cp437Of(before[static_cast<std::size_t>((row - 1) * 80 + column)]));
            EXPECT_EQ(t.RowText(row), want) << "row " << row;
        }
        EXPECT_TRUE(t.Session.Screen.Cells == before) << "the colours";
    }
}

} // namespace
} // namespace tome::test
