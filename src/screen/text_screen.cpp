// Cell-buffer writers, centring and the console's cursor and window.
#include "screen/text_screen.h"

#include <algorithm>

namespace tome {

namespace {

int CellCount(const ScreenState& screen) {
    return static_cast<int>(screen.Cells.size());
}

// Index of (column, row) in the buffer; may lie outside it, the writers check.
int CellIndex(const ScreenState& screen, int column, int row) {
    return (row - 1) * screen.Columns + (column - 1);
}

// The part of a run of count cells from index that lies in the buffer: the run's first skip
// cells fall before it, the next count are cells cell, cell + 1, ... The bounds are found
// once for the run rather than for every cell.
struct RunPart {
    std::size_t Skip = 0, Count = 0, Cell = 0;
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
    const Window& w = screen.ActiveWindow;
    if (fromRow < w.Top || fromRow > w.Bottom)
        return;
    int width = w.Right - w.Left + 1;
    Cell blank{' ', screen.CurrentAttr};
    auto rowStart = [&](int row) { return screen.Cells.begin() + CellIndex(screen, w.Left, row); };
    if (down) {
        for (int row = w.Bottom; row > fromRow; --row)
            std::copy_n(rowStart(row - 1), width, rowStart(row));
        std::fill_n(rowStart(fromRow), width, blank);
    } else {
        for (int row = fromRow; row < w.Bottom; ++row)
            std::copy_n(rowStart(row + 1), width, rowStart(row));
        std::fill_n(rowStart(w.Bottom), width, blank);
    }
    if (screen.ConsolePort && w.Left == 1 && w.Right == screen.Columns)
        screen.ConsolePort->ScrollRows(static_cast<std::uint8_t>(fromRow), w.Bottom, down);
}

} // namespace

void DetectVideo(ScreenState& screen, Console& console) {
    screen.ConsolePort = &console;
    screen.Rows = console.Rows();
    screen.Columns = std::max<std::uint8_t>(console.Columns(), ScreenColumns);
    screen.Cells.assign(static_cast<std::size_t>(screen.Rows) * screen.Columns, Cell{});
    screen.ActiveWindow = Window{1, 1, screen.Columns, screen.Rows};
    screen.Colour = console.ColourCapable();
    screen.NormalCursorStart = screen.Colour ? 6 : 12;
}

void FollowConsoleSize(ScreenState& screen) {
    if (!screen.ConsolePort)
        return;
    screen.Rows = screen.ConsolePort->Rows();
    screen.Columns = std::max<std::uint8_t>(screen.ConsolePort->Columns(), ScreenColumns);
    screen.Cells.assign(static_cast<std::size_t>(screen.Rows) * screen.Columns, Cell{});
    screen.ActiveWindow = Window{1, 1, screen.Columns, screen.Rows};
    screen.CursorRow = std::min(screen.CursorRow, screen.Rows);
    screen.CursorColumn = std::min(screen.CursorColumn, screen.Columns);
    ++screen.Layouts;
    if (screen.Underneath)
        screen.Underneath->Redraw();
}

void PresentScreen(ScreenState& screen) {
    // After Ctrl-Break or the end of input nothing more is shown.
    if (!screen.ConsolePort || screen.ConsolePort->Ended())
        return;
    Frame frame;
    frame.Rows = screen.Rows;
    frame.Columns = screen.Columns;
    frame.Cells = &screen.Cells;
    frame.CursorColumn = screen.CursorColumn;
    frame.CursorRow = screen.CursorRow;
    frame.CursorStart = screen.CursorStart;
    frame.CursorEnd = screen.CursorEnd;
    frame.BlinkOff = screen.BlinkOff;
    screen.ConsolePort->Present(frame);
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
    if (count > screen.Columns)
        count = 1;
    return std::string(count, static_cast<char>(c));
}

void WriteAt(ScreenState& screen, int column, int row, std::uint8_t attr, std::string_view text) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, text.size());
    for (std::size_t i = 0; i < part.Count; ++i)
        screen.Cells[part.Cell + i] = Cell{static_cast<std::uint8_t>(text[part.Skip + i]), attr};
}

void WriteColours(ScreenState& screen, int column, int row, std::uint8_t foreground,
                  std::uint8_t background, std::string_view text) {
    WriteAt(screen, column, row, MakeAttr(foreground, background), text.substr(0, 80));
}

void WriteChars(ScreenState& screen, int column, int row, std::string_view text) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, text.size());
    for (std::size_t i = 0; i < part.Count; ++i)
        screen.Cells[part.Cell + i].Ch = static_cast<std::uint8_t>(text[part.Skip + i]);
}

void PaintAttr(ScreenState& screen, int column, int row, std::uint8_t attr, int count) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < part.Count; ++i)
        screen.Cells[part.Cell + i].Attr = attr;
}

std::uint8_t ScreenCharAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return ' ';
    return screen.Cells[static_cast<std::size_t>(index)].Ch;
}

std::uint8_t ScreenAttrAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return 0;
    return screen.Cells[static_cast<std::size_t>(index)].Attr;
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
    WriteAt(screen, 1, screen.Rows, textColour, Replicate(' ', screen.Columns));
}

void WriteHere(ScreenState& screen, std::string_view text) {
    int column = CursorColumn(screen);
    int row = CursorRow(screen);
    WriteAt(screen, screen.ActiveWindow.Left + column - 1, screen.ActiveWindow.Top + row - 1,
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
    if (screen.Colour)
        screen.BlinkOff = true;
}

void BlinkOn(ScreenState& screen) {
    if (screen.Colour)
        screen.BlinkOff = false;
}

void MoveCursor(ScreenState& screen, int column, int row) {
    const Window& w = screen.ActiveWindow;
    int x = w.Left + column - 1;
    int y = w.Top + row - 1;
    if (column < 1 || row < 1 || x > w.Right || y > w.Bottom)
        return;
    screen.CursorColumn = static_cast<std::uint8_t>(x);
    screen.CursorRow = static_cast<std::uint8_t>(y);
}

std::uint8_t CursorColumn(const ScreenState& screen) {
    return static_cast<std::uint8_t>(screen.CursorColumn - screen.ActiveWindow.Left + 1);
}

std::uint8_t CursorRow(const ScreenState& screen) {
    return static_cast<std::uint8_t>(screen.CursorRow - screen.ActiveWindow.Top + 1);
}

void SetCursorShape(ScreenState& screen, std::uint8_t start, std::uint8_t end) {
    screen.CursorStart = start;
    screen.CursorEnd = end;
}

void CursorOn(ScreenState& screen) {
    SetCursorShape(screen, screen.NormalCursorStart, screen.Colour ? 7 : 13);
}

void CursorOff(ScreenState& screen) {
    SetCursorShape(screen, 14, 0);
}

void SetConsoleWindow(ScreenState& screen, int left, int top, int right, int bottom) {
    screen.ActiveWindow.Left = static_cast<std::uint8_t>(std::clamp(left, 1, int(screen.Columns)));
    screen.ActiveWindow.Top = static_cast<std::uint8_t>(std::clamp(top, 1, int(screen.Rows)));
    screen.ActiveWindow.Right =
        static_cast<std::uint8_t>(std::clamp(right, left, int(screen.Columns)));
    screen.ActiveWindow.Bottom =
        static_cast<std::uint8_t>(std::clamp(bottom, top, int(screen.Rows)));
}

void ConsoleWrite(ScreenState& screen, std::string_view text) {
    int x = screen.CursorColumn;
    int y = screen.CursorRow;
    int room = std::max(0, screen.ActiveWindow.Right - x + 1);
    std::string_view shown = text.substr(0, static_cast<std::size_t>(room));
    WriteAt(screen, x, y, screen.CurrentAttr, shown);
    screen.CursorColumn = static_cast<std::uint8_t>(
        std::min<int>(x + static_cast<int>(shown.size()), screen.ActiveWindow.Right));
}

void ConsoleInsertLine(ScreenState& screen) {
    ScrollWindowRows(screen, screen.CursorRow, true);
}

void ConsoleDeleteLine(ScreenState& screen) {
    ScrollWindowRows(screen, screen.CursorRow, false);
}

void ConsoleClear(ScreenState& screen) {
    const Window& w = screen.ActiveWindow;
    for (int row = w.Top; row <= w.Bottom; ++row)
        WriteAt(screen, w.Left, row, screen.CurrentAttr,
                std::string(static_cast<std::size_t>(w.Right - w.Left + 1), ' '));
    screen.CursorColumn = w.Left;
    screen.CursorRow = w.Top;
}

} // namespace tome
