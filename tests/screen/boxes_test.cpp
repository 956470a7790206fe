// Boxes on the cell buffer: what they draw, and that closing gives every cell and the cursor
// back.
#include "headless/headless_console.h"
#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <vector>

namespace tome {
namespace {

// Gives each test a 25-row colour screen on which no two cells are equal. Letter and attribute
// repeat together only after 26 * 251 = 6526 cells, and the screen has 80 * 25 = 2000, so
// comparing the whole buffer finds a cell put back in the wrong place.
struct BoxesTest : ::testing::Test {
    BoxesTest() {
        DetectVideo(Screen, Console);
        // Every cell different from its neighbours, so a misplaced copy shows.
        for (std::size_t i = 0; i < Screen.Cells.size(); ++i)
            Screen.Cells[i] = Cp437Cell(static_cast<std::uint8_t>('A' + i % 26),
                                        static_cast<std::uint8_t>(i % 251));
    }
    // Column and row count from 1, as in the box calls: (1, 1) is index 0 and (80, 25) is index
    // 1999. The range is not checked.
    Cell At(int column, int row) const {
        return Screen.Cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    }

    // Declared before Screen, so it is built first and destroyed last; DetectVideo ties the screen
    // state to it.
    HeadlessConsole Console{25, true};
    ScreenState Screen;
    BoxStack Boxes;
};

// The whole rectangle, columns 8 to 72, takes the box's attribute, but the side lines stand in
// columns 9 and 71. Columns 8 and 72 stay blank from top to bottom.
TEST_F(BoxesTest, InfoBoxRectangleIsClearedAndFramedOneColumnIn) {
    const std::vector<Cell> before = Screen.Cells;
    const std::uint8_t a = MakeAttr(15, 1);
    OpenBox(Screen, Boxes, 8, 6, 72, 20, 15, 1, 1);

    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            Cell cell = At(column, row);
            SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
            if (column < 8 || column > 72 || row < 6 || row > 20) {
                EXPECT_EQ(cell, before[static_cast<std::size_t>((row - 1) * 80 + column - 1)]);
                continue;
            }
            EXPECT_EQ(cell.Attr, a);
            std::uint8_t expected = ' ';
            bool frameColumn = column == 9 || column == 71;
            bool frameRow = row == 6 || row == 20;
            // In rows 6 and 20 the horizontal line runs only from column 10 to 70. Columns 8 and
            // 72 match none of the branches and keep the expected blank.
            if (frameColumn && frameRow)
                expected = row == 6 ? (column == 9 ? 0xDA : 0xBF) : (column == 9 ? 0xC0 : 0xD9);
            else if (frameRow && column >= 10 && column <= 70)
                expected = 0xC4;
            else if (frameColumn)
                expected = 0xB3;
            EXPECT_EQ(Cp437Of(cell), expected);
        }
    }
    EXPECT_EQ(Boxes.Depth, 1);
}

// The cursor comes back with its place and shape; a hidden one stays hidden.
TEST_F(BoxesTest, CloseBoxGivesBackEveryCellAndTheWholeCursor) {
    struct Case {
        const char* Name;
        bool Hidden;
    };
    // Both cases run on the same screen and stack, so the second also relies on the first having
    // closed its box completely.
    for (Case c : {Case{"shown", false}, Case{"hidden", true}}) {
        SCOPED_TRACE(c.Name);
        MoveCursor(Screen, 33, 12);
        if (c.Hidden)
            CursorOff(Screen);
        else
            CursorOn(Screen);
        const std::vector<Cell> before = Screen.Cells;
        const CursorRecord cursor = ReadCursor(Screen);

        OpenBox(Screen, Boxes, 8, 6, 72, 20, 15, 1, 1);
        // Opening a box must leave the cursor alone; only closing it writes the saved record back.
        CursorRecord open = ReadCursor(Screen);
        EXPECT_EQ(open.Column, cursor.Column);
        EXPECT_EQ(open.StartLine, cursor.StartLine);
        // What the box's user does to the cursor meanwhile must not survive the box.
        MoveCursor(Screen, 50, 24);
        SetCursorShape(Screen, c.Hidden ? 6 : 14, c.Hidden ? 7 : 0);
        CloseBox(Screen, Boxes);

        EXPECT_EQ(Screen.Cells, before);
        CursorRecord after = ReadCursor(Screen);
        EXPECT_EQ(after.Column, 33);
        EXPECT_EQ(after.Row, 12);
        EXPECT_EQ(after.StartLine, cursor.StartLine);
        EXPECT_EQ(after.EndLine, cursor.EndLine);
        // A start line greater than the end line is how a hidden cursor is recorded.
        EXPECT_EQ(after.StartLine > after.EndLine, c.Hidden);
        EXPECT_EQ(Boxes.Depth, 0);
    }
}

// The second box overlaps the first in columns 30 to 72 of rows 6 to 12, so what it saves includes
// part of the first box. Closing in any other order would put stale cells back.
TEST_F(BoxesTest, NestedBoxesCloseInReverseOrder) {
    const std::vector<Cell> before = Screen.Cells;
    OpenBox(Screen, Boxes, 8, 6, 72, 20, 15, 1, 1);
    const std::vector<Cell> withFirst = Screen.Cells;
    OpenBox(Screen, Boxes, 30, 3, 79, 12, 14, 4, 2);
    EXPECT_EQ(Cp437Of(At(31, 3)), 0xC9);
    CloseBox(Screen, Boxes);
    EXPECT_EQ(Screen.Cells, withFirst);
    CloseBox(Screen, Boxes);
    EXPECT_EQ(Screen.Cells, before);
    CloseBox(Screen, Boxes); // none open: nothing happens
    EXPECT_EQ(Screen.Cells, before);
    EXPECT_EQ(Boxes.Depth, 0);
}

// The stack holds ten; an eleventh box is neither drawn nor saved, and its CloseBox is
// used up without touching the tenth.
TEST_F(BoxesTest, EleventhBoxIsRefusedAndClosingStaysInStep) {
    // screens[k] is the buffer with k boxes open; screens[0] is the untouched screen.
    std::vector<std::vector<Cell>> screens{Screen.Cells};
    for (int k = 0; k < 10; ++k) {
        // Each box is shifted two columns and one row from the last, from 2 to 40 for the first to
        // 20 to 58 for the tenth. They overlap heavily, and k % 8 keeps the background within 0 to
        // 7.
        OpenBox(Screen, Boxes, 2 + 2 * k, 2 + k, 40 + 2 * k, 12 + k, 15,
                static_cast<std::uint8_t>(k % 8), 1);
        screens.push_back(Screen.Cells);
    }
    // Covers the full screen, so drawing it at all would show. Depth stays at 10, so it does not
    // tell that one more CloseBox is owed.
    OpenBox(Screen, Boxes, 1, 1, 80, 25, 0, 7, 2);
    EXPECT_EQ(Screen.Cells, screens.back());
    EXPECT_EQ(Boxes.Depth, 10);

    CloseBox(Screen, Boxes); // the refused one
    EXPECT_EQ(Screen.Cells, screens.back());
    for (int k = 9; k >= 0; --k) {
        CloseBox(Screen, Boxes);
        EXPECT_EQ(Screen.Cells, screens[static_cast<std::size_t>(k)])
            << "after closing box " << k + 1;
    }
    EXPECT_EQ(Boxes.Depth, 0);
}

// A box hanging off the screen's bottom right writes nothing outside the buffer and still
// restores what it covered.
TEST_F(BoxesTest, BoxPastTheScreenEdgeStaysInsideTheBuffer) {
    const std::vector<Cell> before = Screen.Cells;
    // Only columns 60 to 80 of rows 20 to 25 exist. The right side line and the bottom line fall
    // outside, leaving the top line and the left side line in column 61.
    OpenBox(Screen, Boxes, 60, 20, 120, 40, 15, 1, 1);
    EXPECT_EQ(Screen.Cells.size(), before.size());
    EXPECT_EQ(Cp437Of(At(60, 20)), ' ');
    EXPECT_EQ(Cp437Of(At(61, 20)), 0xDA);
    CloseBox(Screen, Boxes);
    EXPECT_EQ(Screen.Cells, before);
}

TEST_F(BoxesTest, FrameStyles) {
    struct Case {
        std::uint16_t Style;
        FrameChars Chars;
    };
    // Styles 0 to 4 select a fixed set; 42 is used as the character itself. Of 0x100 + 42 = 298
    // only the low byte counts, so it draws the same frame as 42.
    const Case cases[] = {
        {0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}}, {1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}},
        {2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}}, {3, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}},
        {4, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}}, {42, {42, 42, 42, 42, 42, 42}},
        {0x100 + 42, {42, 42, 42, 42, 42, 42}},
    };
    const std::uint8_t a = MakeAttr(14, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.Style);
        const std::vector<Cell> before = Screen.Cells;
        DrawFrame(Screen, 1, 1, 80, 25, 14, 4, c.Style);
        // DrawFrame puts the corners exactly on the given rectangle, not one column in as OpenBox
        // does.
        EXPECT_EQ(At(1, 1), (Cp437Cell(c.Chars.TopLeft, a)));
        EXPECT_EQ(At(80, 1), (Cp437Cell(c.Chars.TopRight, a)));
        EXPECT_EQ(At(1, 25), (Cp437Cell(c.Chars.BottomLeft, a)));
        EXPECT_EQ(At(80, 25), (Cp437Cell(c.Chars.BottomRight, a)));
        for (int column = 2; column <= 79; ++column) {
            EXPECT_EQ(At(column, 1), (Cp437Cell(c.Chars.Horizontal, a)));
            EXPECT_EQ(At(column, 25), (Cp437Cell(c.Chars.Horizontal, a)));
        }
        for (int row = 2; row <= 24; ++row) {
            EXPECT_EQ(At(1, row), (Cp437Cell(c.Chars.Vertical, a)));
            EXPECT_EQ(At(80, row), (Cp437Cell(c.Chars.Vertical, a)));
            // The inside must stay as it was, since DrawFrame clears nothing. ASSERT ends the test
            // at the first wrong cell instead of reporting up to 78 * 23 of them.
            for (int column = 2; column <= 79; ++column)
                ASSERT_EQ(At(column, row),
                          before[static_cast<std::size_t>((row - 1) * 80 + column - 1)]);
        }
    }
}

TEST_F(BoxesTest, ClearAreaStopsAtColumnEighty) {
    const Cell nextRow = At(1, 4);
    // Without the cut, columns 81 to 95 would land in columns 1 to 15 of row 4, because rows lie
    // end to end in the buffer.
    ClearArea(Screen, 70, 3, 95, 3, 7, 0);
    for (int column = 70; column <= 80; ++column)
        EXPECT_EQ(At(column, 3), (Cell{' ', 0x07}));
    // Column 69 of row 3 is index 228, and 228 % 26 = 20, so the fixture's 'U' must still stand
    // left of the area.
    EXPECT_EQ(Cp437Of(At(69, 3)), 'A' + (2 * 80 + 68) % 26);
    EXPECT_EQ(At(1, 4), nextRow);
}

} // namespace
} // namespace tome
