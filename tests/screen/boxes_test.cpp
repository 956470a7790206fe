// Boxes on the cell buffer: what they draw, and that closing gives every cell and the cursor
// back.
#include "headless/headless_console.h"
#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <vector>

namespace tome {
namespace {

struct BoxesTest : ::testing::Test {
    BoxesTest() {
        DetectVideo(screen, console);
        // Every cell different from its neighbours, so a misplaced copy shows.
        for (std::size_t i = 0; i < screen.cells.size(); ++i)
            screen.cells[i] =
                Cell{static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i % 251)};
    }
    Cell At(int column, int row) const {
        return screen.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    }

    HeadlessConsole console{25, true};
    ScreenState screen;
    BoxStack boxes;
};

TEST_F(BoxesTest, InfoBoxRectangleIsClearedAndFramedOneColumnIn) {
    const std::vector<Cell> before = screen.cells;
    const std::uint8_t a = MakeAttr(15, 1);
    OpenBox(screen, boxes, 8, 6, 72, 20, 15, 1, 1);

    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            Cell cell = At(column, row);
            SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
            if (column < 8 || column > 72 || row < 6 || row > 20) {
                EXPECT_EQ(cell, before[static_cast<std::size_t>((row - 1) * 80 + column - 1)]);
                continue;
            }
            EXPECT_EQ(cell.attr, a);
            std::uint8_t expected = ' ';
            bool frameColumn = column == 9 || column == 71;
            bool frameRow = row == 6 || row == 20;
            if (frameColumn && frameRow)
                expected = row == 6 ? (column == 9 ? 0xDA : 0xBF) : (column == 9 ? 0xC0 : 0xD9);
            else if (frameRow && column >= 10 && column <= 70)
                expected = 0xC4;
            else if (frameColumn)
                expected = 0xB3;
            EXPECT_EQ(cell.ch, expected);
        }
    }
    EXPECT_EQ(boxes.depth, 1);
}

// The cursor comes back with its place and shape; a hidden one stays hidden.
TEST_F(BoxesTest, CloseBoxGivesBackEveryCellAndTheWholeCursor) {
    struct Case {
        const char* name;
        bool hidden;
    };
    for (Case c : {Case{"shown", false}, Case{"hidden", true}}) {
        SCOPED_TRACE(c.name);
        MoveCursor(screen, 33, 12);
        if (c.hidden)
            CursorOff(screen);
        else
            CursorOn(screen);
        const std::vector<Cell> before = screen.cells;
        const CursorRecord cursor = ReadCursor(screen);

        OpenBox(screen, boxes, 8, 6, 72, 20, 15, 1, 1);
        CursorRecord open = ReadCursor(screen);
        EXPECT_EQ(open.column, cursor.column);
        EXPECT_EQ(open.startLine, cursor.startLine);
        // What the box's user does to the cursor meanwhile must not survive the box.
        MoveCursor(screen, 50, 24);
        SetCursorShape(screen, c.hidden ? 6 : 14, c.hidden ? 7 : 0);
        CloseBox(screen, boxes);

        EXPECT_EQ(screen.cells, before);
        CursorRecord after = ReadCursor(screen);
        EXPECT_EQ(after.column, 33);
        EXPECT_EQ(after.row, 12);
        EXPECT_EQ(after.startLine, cursor.startLine);
        EXPECT_EQ(after.endLine, cursor.endLine);
        EXPECT_EQ(after.startLine > after.endLine, c.hidden);
        EXPECT_EQ(boxes.depth, 0);
    }
}

TEST_F(BoxesTest, NestedBoxesCloseInReverseOrder) {
    const std::vector<Cell> before = screen.cells;
    OpenBox(screen, boxes, 8, 6, 72, 20, 15, 1, 1);
    const std::vector<Cell> withFirst = screen.cells;
    OpenBox(screen, boxes, 30, 3, 79, 12, 14, 4, 2);
    EXPECT_EQ(At(31, 3).ch, 0xC9);
    CloseBox(screen, boxes);
    EXPECT_EQ(screen.cells, withFirst);
    CloseBox(screen, boxes);
    EXPECT_EQ(screen.cells, before);
    CloseBox(screen, boxes); // none open: nothing happens
    EXPECT_EQ(screen.cells, before);
    EXPECT_EQ(boxes.depth, 0);
}

// The stack holds ten; an eleventh box is neither drawn nor saved, and its CloseBox is
// used up without touching the tenth.
TEST_F(BoxesTest, EleventhBoxIsRefusedAndClosingStaysInStep) {
    std::vector<std::vector<Cell>> screens{screen.cells};
    for (int k = 0; k < 10; ++k) {
        OpenBox(screen, boxes, 2 + 2 * k, 2 + k, 40 + 2 * k, 12 + k, 15,
                static_cast<std::uint8_t>(k % 8), 1);
        screens.push_back(screen.cells);
    }
    OpenBox(screen, boxes, 1, 1, 80, 25, 0, 7, 2);
    EXPECT_EQ(screen.cells, screens.back());
    EXPECT_EQ(boxes.depth, 10);

    CloseBox(screen, boxes); // the refused one
    EXPECT_EQ(screen.cells, screens.back());
    for (int k = 9; k >= 0; --k) {
        CloseBox(screen, boxes);
        EXPECT_EQ(screen.cells, screens[static_cast<std::size_t>(k)])
            << "after closing box " << k + 1;
    }
    EXPECT_EQ(boxes.depth, 0);
}

// A box hanging off the screen's bottom right writes nothing outside the buffer and still
// restores what it covered.
TEST_F(BoxesTest, BoxPastTheScreenEdgeStaysInsideTheBuffer) {
    const std::vector<Cell> before = screen.cells;
    OpenBox(screen, boxes, 60, 20, 120, 40, 15, 1, 1);
    EXPECT_EQ(screen.cells.size(), before.size());
    EXPECT_EQ(At(60, 20).ch, ' ');
    EXPECT_EQ(At(61, 20).ch, 0xDA);
    CloseBox(screen, boxes);
    EXPECT_EQ(screen.cells, before);
}

TEST_F(BoxesTest, FrameStyles) {
    struct Case {
        std::uint16_t style;
        FrameChars chars;
    };
    const Case cases[] = {
        {0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}}, {1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}},
        {2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}}, {3, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}},
        {4, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}}, {42, {42, 42, 42, 42, 42, 42}},
        {0x100 + 42, {42, 42, 42, 42, 42, 42}},
    };
    const std::uint8_t a = MakeAttr(14, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        const std::vector<Cell> before = screen.cells;
        DrawFrame(screen, 1, 1, 80, 25, 14, 4, c.style);
        EXPECT_EQ(At(1, 1), (Cell{c.chars.topLeft, a}));
        EXPECT_EQ(At(80, 1), (Cell{c.chars.topRight, a}));
        EXPECT_EQ(At(1, 25), (Cell{c.chars.bottomLeft, a}));
        EXPECT_EQ(At(80, 25), (Cell{c.chars.bottomRight, a}));
        for (int column = 2; column <= 79; ++column) {
            EXPECT_EQ(At(column, 1), (Cell{c.chars.horizontal, a}));
            EXPECT_EQ(At(column, 25), (Cell{c.chars.horizontal, a}));
        }
        for (int row = 2; row <= 24; ++row) {
            EXPECT_EQ(At(1, row), (Cell{c.chars.vertical, a}));
            EXPECT_EQ(At(80, row), (Cell{c.chars.vertical, a}));
            for (int column = 2; column <= 79; ++column)
                ASSERT_EQ(At(column, row),
                          before[static_cast<std::size_t>((row - 1) * 80 + column - 1)]);
        }
    }
}

TEST_F(BoxesTest, ClearAreaStopsAtColumnEighty) {
    const Cell nextRow = At(1, 4);
    ClearArea(screen, 70, 3, 95, 3, 7, 0);
    for (int column = 70; column <= 80; ++column)
        EXPECT_EQ(At(column, 3), (Cell{' ', 0x07}));
    EXPECT_EQ(At(69, 3).ch, 'A' + (2 * 80 + 68) % 26);
    EXPECT_EQ(At(1, 4), nextRow);
}

} // namespace
} // namespace tome
