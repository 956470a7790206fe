// The info box and the help box over a wide document: the box that grows and scrolls.
#include "dialogs/help_box.h"
#include "dialogs/info_box.h"
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"
#include "support/cp437.h"
#include "viewer/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tome::test {
namespace {

WideFields InfoFields(std::vector<std::string> info) {
    WideFields fields;
    fields.Title = "Справка";
    fields.Info = std::move(info);
    return fields;
}

std::vector<std::string> TextLines() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 40; ++n)
        lines.push_back("Строка текста " + std::to_string(n));
    return lines;
}

// "Строка 01" to "Строка 20".
std::vector<std::string> NumberedInfo(int count) {
    std::vector<std::string> info;
    for (int k = 1; k <= count; ++k)
        info.push_back(std::string("Строка ") + (k < 10 ? "0" : "") + std::to_string(k));
    return info;
}

const Cell& Shown(const TestReader& t, int column, int row) {
    const int columns = t.Console.LastFrameInfo.Columns;
    return t.Console.LastFrame[static_cast<std::size_t>((row - 1) * columns + column - 1)];
}

std::string ShownUtf8(const TestReader& t, int column, int row, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
        const Cell& cell = Shown(t, c, row);
        if (cell.Kind != CellKind::Tail)
            AppendUtf8(text, cell.Ch);
    }
    return text;
}

std::string Repeated(std::string_view piece, int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
        text += piece;
    return text;
}

// Lines of 6 and 100 columns: the box is the classic one where the window is 80 columns or
// the lines fit in 61, and grows with the window up to the widest line.
TEST(WideInfoBox, GrowsWithTheWindowUpToItsLines) {
    struct Case {
        std::uint8_t Columns;
        std::vector<std::string> Info;
        int Left;                  // the box's left column; its frame one further in
        int TextLeft, TextColumns; // where the lines stand
        std::string SecondLine;    // as shown, from TextLeft
    };
    const std::string wide = Repeated("ж", 100);
    const Case cases[] = {
        {80, {"Привет", "Мир"}, 8, 10, 61, std::string(29, ' ') + "Мир" + std::string(29, ' ')},
        {100, {"Привет", "Мир"}, 18, 20, 61, std::string(29, ' ') + "Мир" + std::string(29, ' ')},
        {80, {"Привет", wide}, 2, 4, 74, Repeated("ж", 73) + "\u2026"},
        {120, {"Привет", wide}, 9, 11, 100, wide},
        {200, {"Привет", wide}, 49, 51, 100, wide},
        {120, {"中", Repeated("中", 40)}, 19, 21, 80, Repeated("中", 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.Columns) << " columns, a line of " << TextColumns(c.Info[1]));
        TestReader t(InfoFields(c.Info), TextLines());
        ASSERT_TRUE(t.Start());
        t.Console.PushResize(25, c.Columns);
        t.Char('x');
        InfoBox(t.Session);
        ASSERT_EQ(t.Console.LastFrameInfo.Columns, c.Columns);
        EXPECT_EQ(Cp437Of(Shown(t, c.Left + 1, 6)), 0xDA);
        EXPECT_EQ(Cp437Of(Shown(t, c.TextLeft + c.TextColumns, 20)), 0xD9);
        EXPECT_EQ(Shown(t, c.Left, 6).Attr, 0x1F);
        EXPECT_EQ(ShownUtf8(t, c.TextLeft, 9, c.TextColumns), c.SecondLine);
        EXPECT_EQ(TextColumns(ShownUtf8(t, c.TextLeft, 8, c.TextColumns)), c.TextColumns);
        EXPECT_NE(ShownUtf8(t, c.TextLeft, 8, c.TextColumns).find(c.Info[0]), std::string::npos);
    }
}

// Twenty lines: 18 of them fit between the bars of 25 rows, 3 on 10 rows; the moving keys
// scroll them and any other key closes the box.
TEST(WideInfoBox, ScrollsWhenTheLinesDoNotFit) {
    struct Case {
        std::uint8_t Rows;
        std::vector<std::uint8_t> Keys;
        int Top; // the first line shown
    };
    using namespace scan;
    const Case cases[] = {
        {25, {}, 1},     {25, {Down}, 2},       {25, {End}, 3},        {25, {End, Up}, 2},
        {25, {PgDn}, 3}, {25, {End, Home}, 1},  {25, {PgDn, PgUp}, 1}, {10, {PgDn}, 4},
        {10, {End}, 18}, {10, {End, PgUp}, 15}, {10, {Down, Down}, 3}, {10, {Up}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Rows) << " rows, " << c.Keys.size() << " keys");
        TestReader t(InfoFields(NumberedInfo(20)), TextLines(), c.Rows);
        ASSERT_TRUE(t.Start());
        const std::vector<Cell> before = t.Session.Screen.Cells;
        for (std::uint8_t key : c.Keys)
            t.Scan(key);
        t.Char('x');
        InfoBox(t.Session);
        const int shown = c.Rows == 25 ? 18 : 3;
        const int boxTop = 2; // the box leaves the bars in sight
        for (int k = 0; k < shown; ++k)
            EXPECT_EQ(ShownUtf8(t, 36, boxTop + 2 + k, 9),
                      NumberedInfo(20)[static_cast<std::size_t>(c.Top + k - 1)])
                << "row " << boxTop + 2 + k;
        // Marks in the blank rows above and below the lines tell of lines scrolled out.
        EXPECT_EQ(Cp437Of(Shown(t, 40, boxTop + 1)), c.Top > 1 ? 0x1E : ' ');
        EXPECT_EQ(Cp437Of(Shown(t, 40, boxTop + 2 + shown)), c.Top + shown <= 20 ? 0x1F : ' ');
        EXPECT_EQ(t.Session.Screen.Cells, before);
        EXPECT_TRUE(t.Console.Keys.empty());
    }
}

// Lines that fit: a moving key closes the box, as it does a classic one.
TEST(WideInfoBox, AMovingKeyClosesABoxThatNeedsNoScrolling) {
    TestReader t(InfoFields({"Одна строка"}), TextLines());
    ASSERT_TRUE(t.Start());
    const std::vector<Cell> before = t.Session.Screen.Cells;
    t.Scan(scan::Down);
    t.Char('x');
    InfoBox(t.Session);
    EXPECT_EQ(t.Session.Screen.Cells, before);
    EXPECT_EQ(t.Console.Keys.size(), 1u); // the x is left
    EXPECT_EQ(t.Session.Boxes.Depth, 0);
}

TEST(WideInfoBox, ANewSizeDrawsTheBoxAgainWhereItScrolledTo) {
    TestReader t(InfoFields(NumberedInfo(20)), TextLines(), 10);
    ASSERT_TRUE(t.Start());
    t.Scan(scan::End); // lines 18 to 20 of 3
    t.Console.PushResize(30, 100);
    t.Char('x');
    InfoBox(t.Session);
    ASSERT_EQ(t.Console.LastFrameInfo.Rows, 30);
    ASSERT_EQ(t.Console.LastFrameInfo.Columns, 100);
    // 20 lines and 5 rows about them, centred on 30 rows: from row 3, the lines from row 5,
    // all of them, so the view goes back to the first.
    EXPECT_EQ(Cp437Of(Shown(t, 19, 3)), 0xDA);
    EXPECT_EQ(ShownUtf8(t, 46, 5, 9), "Строка 01");
    EXPECT_EQ(ShownUtf8(t, 46, 24, 9), "Строка 20");
    EXPECT_EQ(Cp437Of(Shown(t, 50, 4)), ' ');
    EXPECT_EQ(t.Session.Boxes.Depth, 0);
}

TEST(WideHelpBox, OpensOverAWidePageAndLeavesNoTrace) {
    TestReader t(InfoFields({}), TextLines());
    ASSERT_TRUE(t.Start());
    const std::vector<Cell> before = t.Session.Screen.Cells;
    t.Console.PushResize(30, 100);
    t.Char('x');
    HelpBox(t.Session, HelpBoxColumns(t.Session));
    EXPECT_EQ(ShownUtf8(t, 40, 6, 22), "The keys of the reader");
    EXPECT_EQ(t.Session.Boxes.Depth, 0);
    // At the new size the page is drawn again under the box, and shows again whole.
    EXPECT_EQ(t.RowUtf8(2).substr(0, std::string("Строка текста 1").size()), "Строка текста 1");
    EXPECT_NE(t.Session.Screen.Cells, before); // 100 columns now
}

} // namespace
} // namespace tome::test
