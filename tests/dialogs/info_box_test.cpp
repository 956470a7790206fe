// The info box: its cells while it is open, and the screen and cursor after it closes.
#include "dialogs/info_box.h"
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

const std::string Long58(58, 'x');

DocumentPlan InfoDocument(std::vector<std::string> info) {
    DocumentPlan plan;
    plan.Title = "Info test";
    plan.Info = std::move(info);
    for (int i = 1; i <= 40; ++i)
        plan.Lines.push_back("Line " + std::to_string(i) + " of the text");
    return plan;
}

// The cell the console was last shown: while the box waits for its key, that is the box.
Cell Shown(const TestReader& t, int column, int row) {
    return t.Console.LastFrame[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
}

std::string ShownRow(const TestReader& t, int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column)
        text += static_cast<char>(Cp437Of(Shown(t, column, row)));
    return text;
}

TEST(InfoBox, ShowsTheLinesCentredInTheBoxColours) {
    struct Case {
        bool Colour;
        std::uint8_t Attr;
    };
    for (Case c : {Case{true, 0x1F}, Case{false, 0x07}}) {
        SCOPED_TRACE(c.Colour ? "colour" : "monochrome");
        TestReader t(InfoDocument({"First line", "", std::string(20, 'm'), Long58}), 25, c.Colour);
        ASSERT_TRUE(t.Start());
        t.Char('x');
        InfoBox(t.Session);

        for (int row = 6; row <= 20; ++row)
            for (int column = 8; column <= 72; ++column)
                ASSERT_EQ(Shown(t, column, row).Attr, c.Attr) << column << "," << row;
        EXPECT_EQ(Cp437Of(Shown(t, 9, 6)), 0xDA);
        EXPECT_EQ(Cp437Of(Shown(t, 71, 20)), 0xD9);
        EXPECT_EQ(ShownRow(t, 7, 10, 70), std::string(61, ' '));
        // "First line" (10 characters) starts at 10 + (61 - 10) div 2 = 35.
        EXPECT_EQ(ShownRow(t, 8, 10, 70),
                  std::string(25, ' ') + "First line" + std::string(26, ' '));
        EXPECT_EQ(ShownRow(t, 9, 10, 70), std::string(61, ' '));
        EXPECT_EQ(ShownRow(t, 10, 10, 70),
                  std::string(20, ' ') + std::string(20, 'm') + std::string(21, ' '));
        EXPECT_EQ(ShownRow(t, 11, 10, 70), " " + Long58 + "  ");
        EXPECT_EQ(ShownRow(t, 12, 10, 70), std::string(61, ' '));
        EXPECT_TRUE(t.Console.Keys.empty());
    }
}

TEST(InfoBox, WithNoInfoLinesShowsTheEmptyFrameAndWaits) {
    TestReader t(InfoDocument({}));
    ASSERT_TRUE(t.Start());
    t.Char(' ');
    InfoBox(t.Session);
    for (int row = 7; row <= 19; ++row)
        EXPECT_EQ(ShownRow(t, row, 10, 70), std::string(61, ' '));
    EXPECT_EQ(Cp437Of(Shown(t, 40, 6)), 0xC4);
    EXPECT_TRUE(t.Console.Keys.empty());
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u);
}

// Cell for cell as before, bars included, with the cursor as it was: hidden or shown.
TEST(InfoBox, ClosingLeavesNoTrace) {
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden cursor" : "shown cursor");
        TestReader t(InfoDocument({"One", "Two", Long58}));
        ASSERT_TRUE(t.Start());
        ScreenState& screen = t.Session.Screen;
        if (!hidden) {
            CursorOn(screen);
            MoveCursor(screen, 12, 9);
        }
        const std::vector<Cell> before = screen.Cells;
        const CursorRecord cursor = ReadCursor(screen);
        t.Scan(scan::F1); // an extended key nothing else reacts to
        InfoBox(t.Session);

        EXPECT_EQ(screen.Cells, before);
        CursorRecord after = ReadCursor(screen);
        EXPECT_EQ(after.Column, cursor.Column);
        EXPECT_EQ(after.Row, cursor.Row);
        EXPECT_EQ(after.StartLine, cursor.StartLine);
        EXPECT_EQ(after.EndLine, cursor.EndLine);
        EXPECT_EQ(after.StartLine > after.EndLine, hidden);
        EXPECT_EQ(screen.CurrentAttr, t.Session.View.TextColour);
        EXPECT_EQ(t.Session.Boxes.Depth, 0);
    }
}

// I from the key loop; the arrow that closes the box is used up and does not scroll.
TEST(InfoBox, TheClosingKeyIsUsedUp) {
    TestReader t(InfoDocument({"Hello"}));
    ASSERT_TRUE(t.Start());
    const std::vector<Cell> before = t.Session.Screen.Cells;
    t.Type("i");
    t.Scan(scan::Down);
    t.RunKeys();
    EXPECT_EQ(t.Session.View.FirstShownLine, 1);
    EXPECT_EQ(t.Session.Screen.Cells, before);
    EXPECT_EQ(t.Console.ReadsPastEnd, 0u);
}

} // namespace
} // namespace tome::test
