// Framed boxes that save and restore what they cover, and the frame styles.
#pragma once

#include "screen/text_screen.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tome {

// One open box: the cells it covers and the cursor as it was when the box opened.
struct SavedBox {
    std::vector<Cell> buffer; // width * height cells, row after row from the top
    std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint8_t cursorColumn = 1, cursorRow = 1;
    std::uint8_t cursorStart = 6, cursorEnd = 7;
};

constexpr std::size_t BoxStackCapacity = 10;

struct BoxStack {
    std::unique_ptr<SavedBox> entries[BoxStackCapacity];
    std::uint8_t depth = 0;
};

void SaveArea(const ScreenState& screen, int left, int top, int right, int bottom,
              std::vector<Cell>& buffer);
void RestoreArea(ScreenState& screen, int left, int top, int right, int bottom,
                 const std::vector<Cell>& buffer);
struct CursorRecord {
    std::uint8_t column, row, startLine, endLine;
};
CursorRecord ReadCursor(const ScreenState& screen);
void PlaceCursor(ScreenState& screen, int column, int row);
void ClearArea(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background);
void DrawFrame(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle);
void DrawBox(ScreenState& screen, int left, int top, int right, int bottom,
             std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle);
void OpenBox(ScreenState& screen, BoxStack& boxes, int left, int top, int right, int bottom,
             std::uint8_t foreground, std::uint8_t background, std::uint16_t frameStyle);
void CloseBox(ScreenState& screen, BoxStack& boxes);

} // namespace tome
