// Cell-buffer writers, centring and the console's cursor and window.
#include "screen/text_screen.h"

#include <algorithm>

namespace tome {

namespace {

int CellCount(const ScreenState& screen) {
    return static_cast<int>(screen.cells.size());
}

// Index of (column, row) in the buffer; may lie outside it, the writers check.
int CellIndex(const ScreenState& screen, int column, int row) {
    return (row - 1) * screen.columns + (column - 1);
}

// The part of a run of count cells from index that lies in the buffer: the run's first skip
// cells fall before it, the next count are cells cell, cell + 1, ... The bounds are found
// once for the run rather than for every cell.
struct RunPart {
    std::size_t skip = 0, count = 0, cell = 0;
};

RunPart OnScreen(const ScreenState& screen, int index, std::size_t count) {
    long long first = std::max<long long>(0, -static_cast<long long>(index));
    long long last = std::min<long long>(static_cast<long long>(count),
                                         static_cast<long long>(CellCount(screen)) - index);
    if (last <= first)
        return {};
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last - first),
            static_cast<std::size_t>(index + first)};
}

void ScrollWindowRows(ScreenState& screen, int fromRow, bool down) {
    const Window& w = screen.window;
    if (fromRow < w.top || fromRow > w.bottom)
        return;
    int width = w.right - w.left + 1;
    Cell blank{' ', screen.CurrentAttr};
    auto rowStart = [&](int row) { return screen.cells.begin() + CellIndex(screen, w.left, row); };
    if (down) {
        for (int row = w.bottom; row > fromRow; --row)
            std::copy_n(rowStart(row - 1), width, rowStart(row));
        std::fill_n(rowStart(fromRow), width, blank);
    } else {
        for (int row = fromRow; row < w.bottom; ++row)
            std::copy_n(rowStart(row + 1), width, rowStart(row));
        std::fill_n(rowStart(w.bottom), width, blank);
    }
    if (screen.console && w.left == 1 && w.right == screen.columns)
        screen.console->ScrollRows(static_cast<std::uint8_t>(fromRow), w.bottom, down);
}

} // namespace

void DetectVideo(ScreenState& screen, Console& console) {
    screen.console = &console;
    screen.rows = console.Rows();
    screen.columns = std::max<std::uint8_t>(console.Columns(), ScreenColumns);
    screen.cells.assign(static_cast<std::size_t>(screen.rows) * screen.columns, Cell{});
    screen.window = Window{1, 1, screen.columns, screen.rows};
    screen.colour = console.ColourCapable();
    screen.NormalCursorStart = screen.colour ? 6 : 12;
}

void FollowConsoleSize(ScreenState& screen) {
    if (!screen.console)
        return;
    screen.rows = screen.console->Rows();
    screen.columns = std::max<std::uint8_t>(screen.console->Columns(), ScreenColumns);
    screen.cells.assign(static_cast<std::size_t>(screen.rows) * screen.columns, Cell{});
    screen.window = Window{1, 1, screen.columns, screen.rows};
    screen.cursorRow = std::min(screen.cursorRow, screen.rows);
    screen.cursorColumn = std::min(screen.cursorColumn, screen.columns);
    ++screen.layouts;
    if (screen.backdrop)
        screen.backdrop->Redraw();
}

void PresentScreen(ScreenState& screen) {
    // After Ctrl-Break or the end of input nothing more is shown.
    if (!screen.console || screen.console->Ended())
        return;
    Frame frame;
    frame.rows = screen.rows;
    frame.columns = screen.columns;
    frame.cells = &screen.cells;
    frame.cursorColumn = screen.cursorColumn;
    frame.cursorRow = screen.cursorRow;
    frame.cursorStart = screen.cursorStart;
    frame.cursorEnd = screen.cursorEnd;
    frame.blinkOff = screen.blinkOff;
    screen.console->Present(frame);
}

std::string Replicate(std::uint8_t c, std::size_t count) {
    return std::string(std::min<std::size_t>(count, 255), static_cast<char>(c));
}

std::string CharRow(std::size_t count, std::uint8_t c) {
    if (count > 80)
        count = 1;
    return std::string(count, static_cast<char>(c));
}

std::string CellRow(const ScreenState& screen, std::size_t count, std::uint8_t c) {
    if (count > screen.columns)
        count = 1;
    return std::string(count, static_cast<char>(c));
}

void WriteAt(ScreenState& screen, int column, int row, std::uint8_t attr, std::string_view text) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, text.size());
    for (std::size_t i = 0; i < part.count; ++i)
        screen.cells[part.cell + i] = Cell{static_cast<std::uint8_t>(text[part.skip + i]), attr};
}

void WriteColours(ScreenState& screen, int column, int row, std::uint8_t foreground,
                  std::uint8_t background, std::string_view text) {
    WriteAt(screen, column, row, MakeAttr(foreground, background), text.substr(0, 80));
}

void WriteChars(ScreenState& screen, int column, int row, std::string_view text) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, text.size());
    for (std::size_t i = 0; i < part.count; ++i)
        screen.cells[part.cell + i].ch = static_cast<std::uint8_t>(text[part.skip + i]);
}

void PaintAttr(ScreenState& screen, int column, int row, std::uint8_t attr, int count) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < part.count; ++i)
        screen.cells[part.cell + i].attr = attr;
}

std::uint8_t ScreenCharAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return ' ';
    return screen.cells[static_cast<std::size_t>(index)].ch;
}

std::uint8_t ScreenAttrAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return 0;
    return screen.cells[static_cast<std::size_t>(index)].attr;
}

void PaintArea(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background) {
    for (int row = top; row <= bottom; ++row)
        PaintAttr(screen, left, row, MakeAttr(foreground, background), right - left + 1);
}

void FillArea(ScreenState& screen, int left, int top, int right, int bottom,
              std::uint8_t foreground, std::uint8_t background, std::uint8_t c) {
    PaintArea(screen, left, top, right, bottom, foreground, background);
    for (int row = top; row <= bottom; ++row)
        WriteChars(screen, left, row,
                   CellRow(screen, static_cast<std::size_t>(std::max(0, right - left + 1)), c));
}

void ClearBottomBar(ScreenState& screen, std::uint8_t textColour) {
    WriteAt(screen, 1, screen.rows, textColour, Replicate(' ', screen.columns));
}

void WriteHere(ScreenState& screen, std::string_view text) {
    int column = CursorColumn(screen);
    int row = CursorRow(screen);
    WriteAt(screen, screen.window.left + column - 1, screen.window.top + row - 1,
            screen.CurrentAttr, text);
    MoveCursor(screen, column + static_cast<int>(text.size()), row);
}

void CentreInSpan(ScreenState& screen, int left, int right, int row, std::uint8_t attr,
                  std::string_view text) {
    int span = right - left + 1;
    int length = static_cast<int>(text.size());
    int column = length < span ? left + (span - length) / 2 : left;
    WriteAt(screen, column, row, attr, text);
}

void CentreColours(ScreenState& screen, int left, int right, int row, std::uint8_t foreground,
                   std::uint8_t background, std::string_view text) {
    CentreInSpan(screen, left, right, row, MakeAttr(foreground, background), text.substr(0, 80));
}

void BlinkOff(ScreenState& screen) {
    if (screen.colour)
        screen.blinkOff = true;
}

void BlinkOn(ScreenState& screen) {
    if (screen.colour)
        screen.blinkOff = false;
}

void MoveCursor(ScreenState& screen, int column, int row) {
    const Window& w = screen.window;
    int x = w.left + column - 1;
    int y = w.top + row - 1;
    if (column < 1 || row < 1 || x > w.right || y > w.bottom)
        return;
    screen.cursorColumn = static_cast<std::uint8_t>(x);
    screen.cursorRow = static_cast<std::uint8_t>(y);
}

std::uint8_t CursorColumn(const ScreenState& screen) {
    return static_cast<std::uint8_t>(screen.cursorColumn - screen.window.left + 1);
}

std::uint8_t CursorRow(const ScreenState& screen) {
    return static_cast<std::uint8_t>(screen.cursorRow - screen.window.top + 1);
}

void SetCursorShape(ScreenState& screen, std::uint8_t start, std::uint8_t end) {
    screen.cursorStart = start;
    screen.cursorEnd = end;
}

void CursorOn(ScreenState& screen) {
    SetCursorShape(screen, screen.NormalCursorStart, screen.colour ? 7 : 13);
}

void CursorOff(ScreenState& screen) {
    SetCursorShape(screen, 14, 0);
}

void SetConsoleWindow(ScreenState& screen, int left, int top, int right, int bottom) {
    screen.window.left = static_cast<std::uint8_t>(std::clamp(left, 1, int(screen.columns)));
    screen.window.top = static_cast<std::uint8_t>(std::clamp(top, 1, int(screen.rows)));
    screen.window.right = static_cast<std::uint8_t>(std::clamp(right, left, int(screen.columns)));
    screen.window.bottom = static_cast<std::uint8_t>(std::clamp(bottom, top, int(screen.rows)));
}

void ConsoleWrite(ScreenState& screen, std::string_view text) {
    int x = screen.cursorColumn;
    int y = screen.cursorRow;
    int room = std::max(0, screen.window.right - x + 1);
    std::string_view shown = text.substr(0, static_cast<std::size_t>(room));
    WriteAt(screen, x, y, screen.CurrentAttr, shown);
    screen.cursorColumn = static_cast<std::uint8_t>(
        std::min<int>(x + static_cast<int>(shown.size()), screen.window.right));
}

void ConsoleInsertLine(ScreenState& screen) {
    ScrollWindowRows(screen, screen.cursorRow, true);
}

void ConsoleDeleteLine(ScreenState& screen) {
    ScrollWindowRows(screen, screen.cursorRow, false);
}

void ConsoleClear(ScreenState& screen) {
    const Window& w = screen.window;
    for (int row = w.top; row <= w.bottom; ++row)
        WriteAt(screen, w.left, row, screen.CurrentAttr,
                std::string(static_cast<std::size_t>(w.right - w.left + 1), ' '));
    screen.cursorColumn = w.left;
    screen.cursorRow = w.top;
}

} // namespace tome
