// Framed boxes that save and restore what they cover, and the frame styles.
#pragma once

#include "screen/text_screen.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tome {

// One open box: the cells it covers and the cursor as it was when the box opened.
struct SavedBox {
    std::vector<Cell> Buffer; // width * height cells, row after row from the top
    std::uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::uint8_t CursorColumn = 1, CursorRow = 1;
    std::uint8_t CursorStart = 6, CursorEnd = 7;
};

constexpr std::size_t BoxStackCapacity = 10;

struct BoxStack {
    std::unique_ptr<SavedBox> Entries[BoxStackCapacity];
    std::uint8_t Depth = 0;
    // Boxes asked for while the stack was full: neither drawn nor saved, and their
    // CloseBox calls are used up here so that the boxes below still close in order.
    unsigned Refused = 0;
};

// The six frame characters of a style, in the order top left, top right, bottom left,
// bottom right, horizontal, vertical. Styles 0 to 4 are blank, single, double, single across
// with double down, double across with single down; any other style uses its low byte.
struct FrameChars {
    std::uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};
FrameChars FrameCharsOf(std::uint16_t frameStyle);

// Copies the cells of the rectangle, row after row, into buffer (resized to fit). Cells that
// lie outside the screen are kept as blanks and never read from the screen.
void SaveArea(const ScreenState& screen, int left, int top, int right, int bottom,
              std::vector<Cell>& buffer);
// Copies a buffer made by SaveArea for the same rectangle back; cells outside the screen
// are skipped.
void RestoreArea(ScreenState& screen, int left, int top, int right, int bottom,
                 const std::vector<Cell>& buffer);

// The whole cursor state in screen coordinates: position and shape (start > end: hidden).
struct CursorRecord {
    std::uint8_t Column, Row, StartLine, EndLine;
};
CursorRecord ReadCursor(const ScreenState& screen);
// Puts the cursor at (column, row) of the screen, whatever the console's window; a place off
// the screen is ignored.
void PlaceCursor(ScreenState& screen, int column, int row);

// Blanks the rectangle (right limited to the screen's last column) in the colours.
void ClearArea(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background);
// Draws the frame on the rectangle's outer cells; the inside is not touched.
void DrawFrame(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle);
// Clears the rectangle, then frames it, one column in from each side.
void DrawBox(ScreenState& screen, int left, int top, int right, int bottom, std::uint8_t foreground,
             std::uint8_t background, std::uint16_t frameStyle);
// Saves the rectangle and the cursor on the stack, then draws the box; the cursor stays as
// it is. With ten boxes open it does nothing (and the matching CloseBox does nothing).
void OpenBox(ScreenState& screen, BoxStack& boxes, int left, int top, int right, int bottom,
             std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle);
// Puts back the cells and the whole cursor state saved by the latest OpenBox and drops it;
// does nothing when no box is open.
void CloseBox(ScreenState& screen, BoxStack& boxes);
// Drops the latest box as CloseBox does but leaves the cells as they are: for a screen drawn
// afresh at a new size, where what the box covered at the old size is out of date.
void DropBox(ScreenState& screen, BoxStack& boxes);

} // namespace tome
