// Boxes save the cells they cover and the cursor, and give both back when they close.
#include "screen/boxes.h"

#include <algorithm>

namespace tome {

namespace {

// Keeps a stack of open boxes over the screen's one run of cells. OpenBox copies the covered cells
// with SaveArea, reads the cursor, pushes both as one entry and only then draws; EndBox pops the
// entry and puts the cursor back, with or without the cells. An entry holds the cells as they
// stood beneath its box, so overlapping boxes come back right only when closed in the reverse
// order of opening.
constexpr FrameChars FrameStyles[] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
};

// The buffer index of (column, row): the screen is one run of cells, so a column past the last
// is the next row's start, as with WriteAt. -1 when the cell is not on the screen.
int CellOffset(const ScreenState& screen, int column, int row) {
    // On 80 columns (1, 1) gives 0, (80, 1) gives 79 and (81, 1) gives 80, the same cell as (1,
    // 2).
    int index = (row - 1) * screen.Columns + (column - 1);
    if (index < 0 || index >= static_cast<int>(screen.Cells.size()))
        return -1;
    return index;
}

// right - left + 1 cells, none for an empty rectangle.
std::size_t Width(int left, int right) {
    // The clamp comes before the cast: left 10 and right 8 give -1, which as a size_t would be an
    // enormous count.
    return static_cast<std::size_t>(std::max(0, right - left + 1));
}
std::size_t Height(int top, int bottom) {
    return static_cast<std::size_t>(std::max(0, bottom - top + 1));
}

} // namespace

FrameChars FrameCharsOf(std::uint16_t frameStyle) {
    if (frameStyle < std::size(FrameStyles))
        return FrameStyles[frameStyle];
    // Style 0x0123 gives 0x23 for all six characters; styles 5 to 255 are themselves the
    // character.
    auto n = static_cast<std::uint8_t>(frameStyle & 0xFF);
    return {n, n, n, n, n, n};
}

void SaveArea(const ScreenState& screen, int left, int top, int right, int bottom,
              std::vector<Cell>& buffer) {
    std::size_t width = Width(left, right);
    // The whole buffer starts as default cells, so the places skipped below stay blank.
    buffer.assign(width * Height(top, bottom), Cell{});
    std::size_t i = 0;
    for (int row = top; row <= bottom; ++row) {
        // i advances for skipped cells too, which keeps each buffer place tied to its place in the
        // rectangle; RestoreArea counts the same way.
        for (std::size_t k = 0; k < width; ++k, ++i) {
            int index = CellOffset(screen, left + static_cast<int>(k), row);
            if (index >= 0)
                buffer[i] = screen.Cells[static_cast<std::size_t>(index)];
        }
    }
}

void RestoreArea(ScreenState& screen, int left, int top, int right, int bottom,
                 const std::vector<Cell>& buffer) {
    std::size_t width = Width(left, right);
    std::size_t i = 0;
    for (int row = top; row <= bottom; ++row) {
        for (std::size_t k = 0; k < width; ++k, ++i) {
            // A buffer shorter than the rectangle ends the copy here instead of being read past
            // its end.
            if (i >= buffer.size())
                return;
            int index = CellOffset(screen, left + static_cast<int>(k), row);
            if (index >= 0)
                screen.Cells[static_cast<std::size_t>(index)] = buffer[i];
        }
        // What the box covered may have cut a wide character at its sides.
        for (int column : {left, right + 1})
            if (int index = CellOffset(screen, column, row); index >= 0)
                MendCellEdge(screen.Cells, static_cast<std::size_t>(index));
    }
}

CursorRecord ReadCursor(const ScreenState& screen) {
    return {screen.CursorColumn, screen.CursorRow, screen.CursorStart, screen.CursorEnd};
}

void PlaceCursor(ScreenState& screen, int column, int row) {
    // Tested on the full ints, before the casts: column 257 cast first would become 1 and pass.
    if (column < 1 || column > screen.Columns || row < 1 || row > screen.Rows)
        return;
    screen.CursorColumn = static_cast<std::uint8_t>(column);
    screen.CursorRow = static_cast<std::uint8_t>(row);
}

void ClearArea(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background) {
    // A longer run would carry on into the next row: on 80 columns, left 70 and right 90 give 11
    // blanks, not 21.
    right = std::min(right, int(screen.Columns));
    std::string blanks = CellRow(screen, Width(left, right), ' ');
    for (int row = top; row <= bottom; ++row)
        WriteAt(screen, left, row, MakeAttr(foreground, background), blanks);
}

void DrawFrame(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle) {
    FrameChars f = FrameCharsOf(frameStyle);
    std::uint8_t a = MakeAttr(foreground, background);
    // Only the cells between the corners: left 2 and right 79 give 76, for columns 3 to 78.
    std::string line =
        CellRow(screen, static_cast<std::size_t>(std::max(0, right - left - 1)), f.Horizontal);
    WriteAt(screen, left, top, a, ByteText(f.TopLeft));
    WriteAt(screen, left + 1, top, a, line);
    WriteAt(screen, right, top, a, ByteText(f.TopRight));
    for (int row = top + 1; row <= bottom - 1; ++row) {
        WriteAt(screen, left, row, a, ByteText(f.Vertical));
        WriteAt(screen, right, row, a, ByteText(f.Vertical));
    }
    WriteAt(screen, left, bottom, a, ByteText(f.BottomLeft));
    WriteAt(screen, left + 1, bottom, a, line);
    WriteAt(screen, right, bottom, a, ByteText(f.BottomRight));
}

void DrawBox(ScreenState& screen, int left, int top, int right, int bottom, std::uint8_t foreground,
             std::uint8_t background, std::uint16_t frameStyle) {
    // Clearing has to come first, as it would wipe the frame. For columns 10 to 40 the frame
    // stands on 11 and 39, with 10 and 40 left blank.
    ClearArea(screen, left, top, right, bottom, foreground, background);
    DrawFrame(screen, left + 1, top, right - 1, bottom, foreground, background, frameStyle);
}

void OpenBox(ScreenState& screen, BoxStack& boxes, int left, int top, int right, int bottom,
             std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle) {
    // With ten boxes open, two more calls make Refused 2; the next two closes only count it down,
    // and the third pops the tenth box.
    if (boxes.Depth >= BoxStackCapacity) {
        ++boxes.Refused;
        return;
    }
    auto box = std::make_unique<SavedBox>();
    // Limits instead of wrapping: 300 becomes 255, where a bare cast would give 44.
    auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    box->Left = byte(left);
    box->Top = byte(top);
    box->Right = byte(right);
    box->Bottom = byte(bottom);
    SaveArea(screen, box->Left, box->Top, box->Right, box->Bottom, box->Buffer);
    CursorRecord cursor = ReadCursor(screen);
    box->CursorColumn = cursor.Column;
    box->CursorRow = cursor.Row;
    box->CursorStart = cursor.StartLine;
    box->CursorEnd = cursor.EndLine;
    // Depth is both the number of open boxes and the index of the next free entry. The move leaves
    // box null, so the drawing below reads the stored entry.
    boxes.Entries[boxes.Depth++] = std::move(box);
    // Drawn on the same byte coordinates that were saved, so closing covers every cell.
    const SavedBox& saved = *boxes.Entries[boxes.Depth - 1];
    DrawBox(screen, saved.Left, saved.Top, saved.Right, saved.Bottom, foreground, background,
            frameStyle);
}

namespace {

void EndBox(ScreenState& screen, BoxStack& boxes, bool restoreCells) {
    // Refused boxes were asked for last, so they are used up before a real entry is popped.
    if (boxes.Refused > 0) {
        --boxes.Refused;
        return;
    }
    if (boxes.Depth == 0)
        return;
    // Taking ownership empties the slot, and the saved cells are freed on return, whether or not
    // they were put back.
    std::unique_ptr<SavedBox> box = std::move(boxes.Entries[--boxes.Depth]);
    if (restoreCells)
        RestoreArea(screen, box->Left, box->Top, box->Right, box->Bottom, box->Buffer);
    // If the screen has shrunk and the saved place is now outside it, the cursor stays where it
    // is, but its shape is still restored.
    PlaceCursor(screen, box->CursorColumn, box->CursorRow);
    SetCursorShape(screen, box->CursorStart, box->CursorEnd);
}

} // namespace

void CloseBox(ScreenState& screen, BoxStack& boxes) {
    EndBox(screen, boxes, true);
}

void DropBox(ScreenState& screen, BoxStack& boxes) {
    EndBox(screen, boxes, false);
}

} // namespace tome
