// The program's own text screen: cells with attributes, centring, video kind, blink, cursor.
#pragma once

#include "screen/console.h"
#include "support/cp437.h"
#include "support/fixed_string.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// The console's window, in screen coordinates from 1.
struct Window {
    std::uint8_t Left = 1, Top = 1, Right = ScreenColumns, Bottom = 25;
};

// What lies under every dialog, drawn again by the layer above when the screen is laid out
// anew for a new size; the open dialog then draws itself on top.
struct Backdrop {
    virtual ~Backdrop() = default;
    virtual void Redraw() = 0;
};

// The cell buffer and the console state that goes with it.
struct ScreenState {
    Console* ConsolePort = nullptr;
    Backdrop* Underneath = nullptr;
    std::uint32_t Layouts = 0;            // how often the screen followed a new console size
    std::uint8_t Rows = 25;               // the console's row count
    std::uint8_t Columns = ScreenColumns; // the console's column count, 80 or more
    std::vector<Cell> Cells;              // rows * columns cells, row after row
    ClusterTable Clusters;                // what cells with a cluster's Ch show
    std::uint8_t CurrentAttr = 0x07;
    Window ActiveWindow;
    std::uint8_t CursorColumn = 1, CursorRow = 1; // screen coordinates
    std::uint8_t CursorStart = 6, CursorEnd = 7;  // scan lines; start > end hides the cursor
    bool Colour = true;                           // ColourScreen
    bool BlinkOff = false;                        // bit 7 selects bright backgrounds
    std::uint8_t NormalCursorStart = 6;
};

// Text-screen start-up: binds the console, sizes the buffer, detects the video kind.
void DetectVideo(ScreenState& screen, Console& console);

// The console's size changed (ReadKey gave ResizeKey): the buffer takes the console's new row
// and column counts, blank, the window the whole screen again, and the backdrop is drawn on it.
void FollowConsoleSize(ScreenState& screen);

// How far right an 80-column box stands to be centred on a wider screen (0 at 80 columns).
inline int CentringShift(const ScreenState& screen) {
    return (screen.Columns - ScreenColumns) / 2;
}

// Hands the buffer and the cursor to the console, unless it has ended.
void PresentScreen(ScreenState& screen);

constexpr std::uint8_t MakeAttr(std::uint8_t foreground, std::uint8_t background) {
    return static_cast<std::uint8_t>(((background << 4) | foreground) & 0xFF);
}
std::string Replicate(std::uint8_t c, std::size_t count);
// count copies of c for 1 to 80, empty for 0, one copy above 80.
std::string CharRow(std::size_t count, std::uint8_t c);
// CharRow up to the screen's width: count copies of c for 1 to the screen's columns (80 on an
// 80-column screen, where it is CharRow), one copy above.
std::string CellRow(const ScreenState& screen, std::size_t count, std::uint8_t c);

// The character of each code page 437 code in a cell: U+0000 for code 0, else the glyph the
// PC shows for it.
inline constexpr std::array<char32_t, 256> Cp437CellChars = [] {
    std::array<char32_t, 256> chars = Cp437Glyphs;
    chars[0] = U'\0';
    return chars;
}();

// The cell of code page 437 code c.
inline Cell Cp437Cell(std::uint8_t c, std::uint8_t attr) {
    return Cell{Cp437CellChars[c] & CellChMask, attr};
}
// The code page 437 code of a cell's character, '?' where code page 437 has none (a wide
// character, a cluster).
std::uint8_t Cp437Of(const Cell& cell);

// Leaves no half of a wide character at the edge before cell index i of the buffer: a wide
// cell whose tail was overwritten, or a tail whose left half was, becomes a blank. Narrow
// cells on both sides, as on every classic screen, are seen here without a call.
void MendWideCellEdge(std::vector<Cell>& cells, std::size_t i);
inline void MendCellEdge(std::vector<Cell>& cells, std::size_t i) {
    bool leftNarrow = i == 0 || i > cells.size() || cells[i - 1].Kind == CellKind::Narrow;
    bool rightNarrow = i >= cells.size() || cells[i].Kind == CellKind::Narrow;
    if (!leftNarrow || !rightNarrow)
        MendWideCellEdge(cells, i);
}

// Writes UTF-8 text on row from column, in at most width columns and never past the row's
// end, starting offset columns into the text (a sideways move). Columns follow CharWidth: a
// wide character takes a cell and its tail, marks stay in their character's cell, and a wide
// character cut by either edge shows as a blank there, never as half of itself. Cells past
// the text are left as they are. Gives the columns written from column on.
int WriteText(ScreenState& screen, int column, int row, int width, int offset, std::uint8_t attr,
              std::string_view text);

// Cell writers: no clipping at the row's end (text runs on into the next row), but nothing
// is ever written outside the buffer. The cursor does not move.
void WriteAt(ScreenState& screen, int column, int row, std::uint8_t attr, std::string_view text);
void WriteColours(ScreenState& screen, int column, int row, std::uint8_t foreground,
                  std::uint8_t background, std::string_view text);
void WriteChars(ScreenState& screen, int column, int row, std::string_view text);
void PaintAttr(ScreenState& screen, int column, int row, std::uint8_t attr, int count);
// The code page 437 code of the cell's character (Cp437Of), ' ' off the screen.
std::uint8_t ScreenCharAt(const ScreenState& screen, int column, int row);
// The cell itself, a blank off the screen.
Cell ScreenCellAt(const ScreenState& screen, int column, int row);
std::uint8_t ScreenAttrAt(const ScreenState& screen, int column, int row);
void PaintArea(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background);
void FillArea(ScreenState& screen, int left, int top, int right, int bottom,
              std::uint8_t foreground, std::uint8_t background, std::uint8_t c);
// Blanks the bottom row in the given (plain-text) attribute.
void ClearBottomBar(ScreenState& screen, std::uint8_t textColour);

// Writes text at the cursor in CurrentAttr and moves the cursor behind it (if that is inside
// the window).
void WriteHere(ScreenState& screen, std::string_view text);
void CentreInSpan(ScreenState& screen, int left, int right, int row, std::uint8_t attr,
                  std::string_view text);
void CentreColours(ScreenState& screen, int left, int right, int row, std::uint8_t foreground,
                   std::uint8_t background, std::string_view text);

// Video kind: a colour console is mode 3 with EGA/VGA abilities, a monochrome one mode 7.
inline bool ColourScreen(const ScreenState& screen) {
    return screen.Colour;
}
inline std::uint8_t CurrentVideoMode(const ScreenState& screen) {
    return screen.Colour ? 3 : 7;
}
// Bit 7 of an attribute selects a bright background (BlinkOff) or blinks again (BlinkOn); a
// mono screen keeps blinking.
void BlinkOff(ScreenState& screen);
void BlinkOn(ScreenState& screen);

// Cursor, relative to the console's window; a position outside the window is ignored.
void MoveCursor(ScreenState& screen, int column, int row);
std::uint8_t CursorColumn(const ScreenState& screen);
std::uint8_t CursorRow(const ScreenState& screen);
void SetCursorShape(ScreenState& screen, std::uint8_t start, std::uint8_t end);
void CursorOn(ScreenState& screen);
void CursorOff(ScreenState& screen);

// The console's own text services, working at the cursor in CurrentAttr.
void SetConsoleWindow(ScreenState& screen, int left, int top, int right, int bottom);
// Writes text at the cursor and leaves the cursor behind it; stops at the window's edge.
void ConsoleWrite(ScreenState& screen, std::string_view text);
// Inserts a blank line at the cursor's row of the window (rows below move down) or deletes
// the cursor's row (rows below move up, a blank row comes in at the bottom).
void ConsoleInsertLine(ScreenState& screen);
void ConsoleDeleteLine(ScreenState& screen);
// Clears the window in CurrentAttr and puts the cursor at its top left.
void ConsoleClear(ScreenState& screen);

} // namespace tome
