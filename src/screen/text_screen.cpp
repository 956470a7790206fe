// Cell-buffer writers, centring and the console's cursor and window.
#include "screen/text_screen.h"

#include "support/cp437.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tome {

namespace {

// Signed, so that it can be compared with an index from CellIndex, which is negative for a place
// above or left of the buffer.
int CellCount(const ScreenState& screen) {
    return static_cast<int>(screen.Cells.size());
}

// Index of (column, row) in the buffer; may lie outside it, the writers check.
int CellIndex(const ScreenState& screen, int column, int row) {
    // With 80 columns, column 5 of row 2 is 80 + 4 = 84. The column is not checked against the
    // row's width, so column 81 of row 1 gives 80, the first cell of row 2; that is how text runs
    // on into the next row.
    return (row - 1) * screen.Columns + (column - 1);
}

// The part of a run of count cells from index that lies in the buffer: the run's first skip
// cells fall before it, the next count are cells cell, cell + 1, ... The bounds are found
// once for the run rather than for every cell.
struct RunPart {
    std::size_t Skip = 0, Count = 0, Cell = 0;
};

// On 80 by 25 cells (2000), a run of 10 from index -3 gives Skip 3, Count 7, Cell 0; a run of 10
// from index 1995 gives Skip 0, Count 5, Cell 1995. The sums are done in long long so that a
// negative index and a large count can meet without wrapping.
RunPart OnScreen(const ScreenState& screen, int index, std::size_t count) {
    long long first = std::max<long long>(0, -static_cast<long long>(index));
    long long last = std::min<long long>(static_cast<long long>(count),
                                         static_cast<long long>(CellCount(screen)) - index);
    // A run wholly outside the buffer gives Count 0 and Cell 0, so the writers' loops do nothing
    // and the pointers they form still start at the buffer's beginning.
    if (last <= first)
        return {};
    return {static_cast<std::size_t>(first), static_cast<std::size_t>(last - first),
            static_cast<std::size_t>(index + first)};
}

// After count narrow cells were written from index first: the halves of wide characters
// that the run cut at its two ends become blanks. Only the cells just outside the run can be
// such halves, and on a classic screen neither is.
void MendRunEdges(std::vector<Cell>& cells, std::size_t first, std::size_t count) {
    if (count == 0)
        return;
    std::size_t end = first + count;
    // The buffer's own ends count as narrow, since no neighbour exists there that could have been
    // cut.
    bool leftNarrow = first == 0 || cells[first - 1].Kind == CellKind::Narrow;
    bool rightNarrow = end >= cells.size() || cells[end].Kind == CellKind::Narrow;
    if (leftNarrow && rightNarrow) [[likely]]
        return;
    MendCellEdge(cells, first);
    MendCellEdge(cells, end);
}

// The Ch of a character with marks: the cluster's number in the table, entered there the
// first time; the base character alone once the table is full.
char32_t ClusterCh(ClusterTable& table, const TextCluster& cluster) {
    // A character without marks needs no table entry; its code point goes straight into the cell.
    if (cluster.PointCount == 1)
        return cluster.Points[0];
    std::u32string points(cluster.Points, cluster.PointCount);
    auto found = table.Numbers.find(points);
    if (found != table.Numbers.end())
        return FirstClusterCh + found->second;
    if (table.Numbers.size() >= MaxClusters)
        return cluster.Points[0];
    // Starts is one entry ahead of the clusters: cluster n has its points from Starts[n] up to
    // Starts[n + 1]. With Starts holding just 0, the first cluster gets number 0, and if it has
    // two points Starts becomes 0, 2. The number must therefore be taken before the push below.
    auto number = static_cast<std::uint32_t>(table.Starts.size() - 1);
    table.Points.insert(table.Points.end(), points.begin(), points.end());
    table.Starts.push_back(static_cast<std::uint32_t>(table.Points.size()));
    // The string is moved away last, because its points had to be copied into the table first.
    table.Numbers.emplace(std::move(points), number);
    return FirstClusterCh + number;
}

// Printable ASCII, most of a text's bytes, is its own glyph in code page 437: the run's
// cells are written as if it all were, in one pass the compiler makes wide, which also finds
// its least and greatest bytes. False when a byte was no printable ASCII: the run's cells are
// then to be written again.
bool PutAsciiCells(Cell* cells, const char* codes, std::size_t count, std::uint8_t attr) {
    if constexpr (std::endian::native != std::endian::little)
        return false;
    // A narrow cell's bits: its character in the low bits, the attribute above them.
    const std::uint32_t attrBits = std::bit_cast<std::uint32_t>(Cell{U'\0', attr});
    std::uint8_t least = 0xFF, greatest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto code = static_cast<std::uint8_t>(codes[i]);
        least = std::min(least, code);
        greatest = std::max(greatest, code);
        const std::uint32_t bits = attrBits | code;
        std::memcpy(static_cast<void*>(cells + i), &bits, sizeof bits);
    }
    // Testing the two extremes once, after the loop, keeps the loop free of branches. An empty run
    // leaves 0xFF and 0, which passes, so no second writing follows.
    return least >= 0x20 && greatest <= 0x7E;
}

// Moves the window's rows from fromRow on by one row, down or up, and blanks the row that comes
// free. A row outside the window changes nothing, and cells left and right of the window stay,
// apart from halves of wide characters that are mended.
void ScrollWindowRows(ScreenState& screen, int fromRow, bool down) {
    const Window& w = screen.ActiveWindow;
    if (fromRow < w.Top || fromRow > w.Bottom)
        return;
    int width = w.Right - w.Left + 1;
    Cell blank{' ', screen.CurrentAttr};
    auto rowStart = [&](int row) { return screen.Cells.begin() + CellIndex(screen, w.Left, row); };
    if (width == screen.Columns) {
        // Rows as wide as the screen lie one after another: the rows that stay move at once.
        if (down)
            std::copy_backward(rowStart(fromRow), rowStart(w.Bottom), rowStart(w.Bottom) + width);
        else
            std::copy(rowStart(fromRow + 1), rowStart(w.Bottom) + width, rowStart(fromRow));
    } else if (down) {
        // From the bottom up, so that each row is copied before it is overwritten; the other
        // direction would spread fromRow over all the rows below it. Moving up needs the opposite
        // order for the same reason.
        for (int row = w.Bottom; row > fromRow; --row)
            std::copy_n(rowStart(row - 1), width, rowStart(row));
    } else {
        for (int row = fromRow; row < w.Bottom; ++row)
            std::copy_n(rowStart(row + 1), width, rowStart(row));
    }
    // The row set free is fromRow itself when moving down and the window's last row when moving
    // up. If fromRow is the last row, nothing was copied and just this blanking happens.
    std::fill_n(rowStart(down ? fromRow : w.Bottom), width, blank);
    // A window narrower than the screen may have cut wide characters at its sides.
    if (w.Left > 1 || w.Right < screen.Columns)
        for (int row = w.Top; row <= w.Bottom; ++row) {
            // Every row of the window is looked at, not just the moved ones; a row whose pairs are
            // whole is left unchanged.
            MendCellEdge(screen.Cells, static_cast<std::size_t>(CellIndex(screen, w.Left, row)));
            MendCellEdge(screen.Cells,
                         static_cast<std::size_t>(CellIndex(screen, w.Right, row) + 1));
        }
    // The console is told of the scroll just when whole screen rows moved, as the call passes rows
    // and a direction but no columns.
    if (screen.ConsolePort && w.Left == 1 && w.Right == screen.Columns)
        screen.ConsolePort->ScrollRows(static_cast<std::uint8_t>(fromRow), w.Bottom, down);
}

} // namespace

void DetectVideo(ScreenState& screen, Console& console) {
    screen.ConsolePort = &console;
    screen.Rows = console.Rows();
    // Never less than ScreenColumns, even on a narrower console, so that layouts made for that
    // width keep their place in the buffer. Rows and Columns must be set before the buffer and the
    // window are sized from them.
    screen.Columns = std::max<std::uint8_t>(console.Columns(), ScreenColumns);
    screen.Cells.assign(static_cast<std::size_t>(screen.Rows) * screen.Columns, Cell{});
    screen.ActiveWindow = Window{1, 1, screen.Columns, screen.Rows};
    screen.Colour = console.ColourCapable();
    // Just remembered here; CursorOn puts it in force.
    screen.NormalCursorStart = screen.Colour ? 6 : 12;
}

// The order matters: the backdrop draws last, when the buffer, the window and the cursor already
// fit the new size and Layouts has its new count. Without a bound console nothing changes, and
// Layouts does not count.
void FollowConsoleSize(ScreenState& screen) {
    if (!screen.ConsolePort)
        return;
    screen.Rows = screen.ConsolePort->Rows();
    screen.Columns = std::max<std::uint8_t>(screen.ConsolePort->Columns(), ScreenColumns);
    screen.Cells.assign(static_cast<std::size_t>(screen.Rows) * screen.Columns, Cell{});
    screen.ActiveWindow = Window{1, 1, screen.Columns, screen.Rows};
    // The cursor keeps its place unless the screen shrank past it; then it moves to the last row
    // or column.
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
    // The frame points to the screen's own cells and clusters rather than holding copies, so both
    // must stay in place while Present reads them.
    frame.Cells = &screen.Cells;
    frame.Clusters = &screen.Clusters;
    frame.CursorColumn = screen.CursorColumn;
    frame.CursorRow = screen.CursorRow;
    frame.CursorStart = screen.CursorStart;
    frame.CursorEnd = screen.CursorEnd;
    frame.BlinkOff = screen.BlinkOff;
    screen.ConsolePort->Present(frame);
}

// Caps the count at 255, unlike CharRow and CellRow, which fall back to a single copy when theirs
// is too large.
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

std::uint8_t Cp437Of(const Cell& cell) {
    // A tail carries the same Ch as its wide cell, so the kind has to be asked before the
    // character.
    if (cell.Kind != CellKind::Narrow)
        return '?';
    return UnicodeToCp437(cell.Ch).value_or('?');
}

void MendWideCellEdge(std::vector<Cell>& cells, std::size_t i) {
    std::size_t n = cells.size();
    // A wide cell and a tail belong together just when they hold the same character. Two different
    // ones can meet after a scroll in a narrow window, and then both become blanks.
    bool pair = i > 0 && i < n && cells[i - 1].Kind == CellKind::Wide &&
                cells[i].Kind == CellKind::Tail && cells[i - 1].Ch == cells[i].Ch;
    if (pair)
        return;
    // Index i may be the buffer's size: then there is a cell before the edge but none behind it.
    // Each blank keeps its cell's attribute, so the colours on the row do not change.
    if (i > 0 && i <= n && cells[i - 1].Kind == CellKind::Wide)
        cells[i - 1] = Cell{U' ', cells[i - 1].Attr};
    if (i < n && cells[i].Kind == CellKind::Tail)
        cells[i] = Cell{U' ', cells[i].Attr};
}

int WriteText(ScreenState& screen, int column, int row, int width, int offset, std::uint8_t attr,
              std::string_view text) {
    // Also refuses a buffer smaller than Rows and Columns say, so that the cells of the row surely
    // exist for the writes below.
    if (row < 1 || row > screen.Rows || column < 1 || column > screen.Columns ||
        screen.Cells.size() < static_cast<std::size_t>(screen.Rows) * screen.Columns)
        return 0;
    // At column 78 of 80, at most 80 - 78 + 1 = 3 columns are left.
    width = std::min(width, screen.Columns - column + 1);
    if (width <= 0)
        return 0;
    auto first = static_cast<std::size_t>(CellIndex(screen, column, row));
    int written = 0;
    // With offset 3 the text starts at x = -3, and characters that end at 0 or before are passed
    // over without being written.
    int x = -std::max(offset, 0); // where the next character starts, from column
    for (std::size_t at = 0; at < text.size() && x < width;) {
        TextCluster cluster = NextCluster(text, at);
        if (cluster.PointCount == 0)
            break;
        at = cluster.End;
        int start = x;
        x += cluster.Width;
        if (x <= 0)
            continue;
        Cell* cell = &screen.Cells[first];
        // With offset 1, a wide character at the start of the text spans -1 to 1, so cell 0 gets a
        // blank. With width 5, one that starts at 4 would end at 6, so cell 4 gets a blank.
        if (start < 0 || x > width) {
            // Cut by an edge: blanks where its visible part would be.
            for (int k = std::max(start, 0); k < std::min(x, width); ++k)
                cell[k] = Cell{U' ', attr};
        } else {
            char32_t ch = ClusterCh(screen.Clusters, cluster);
            if (cluster.Width == 2) {
                cell[start] = Cell{ch & CellChMask, attr, CellKind::Wide};
                cell[start + 1] = Cell{ch & CellChMask, attr, CellKind::Tail};
            } else {
                cell[start] = Cell{ch & CellChMask, attr};
            }
        }
        written = std::min(x, width);
    }
    // Only the two ends can have cut a character that stood there before: inside the run, wide
    // cells and tails are written in pairs. If nothing was written, both calls look at the same
    // edge.
    MendCellEdge(screen.Cells, first);
    MendCellEdge(screen.Cells, first + static_cast<std::size_t>(written));
    return written;
}

// Text is code page 437 here, one byte for one cell, whereas WriteText takes UTF-8. The fast pass
// is tried first; if it returns false, the whole run is written again through the table, so its
// first result never remains.
void WriteAt(ScreenState& screen, int column, int row, std::uint8_t attr, std::string_view text) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, text.size());
    // Through local pointers: a store to a cell's attribute byte could be to anything else.
    Cell* cells = screen.Cells.data() + part.Cell;
    const char* codes = text.data() + part.Skip;
    if (!PutAsciiCells(cells, codes, part.Count, attr))
        for (std::size_t i = 0; i < part.Count; ++i)
            cells[i] = Cp437Cell(static_cast<std::uint8_t>(codes[i]), attr);
    MendRunEdges(screen.Cells, part.Cell, part.Count);
}

void WriteColours(ScreenState& screen, int column, int row, std::uint8_t foreground,
                  std::uint8_t background, std::string_view text) {
    // At most 80 characters are written, on a wider screen too.
    WriteAt(screen, column, row, MakeAttr(foreground, background), text.substr(0, 80));
}

void WriteChars(ScreenState& screen, int column, int row, std::string_view text) {
    int index = CellIndex(screen, column, row);
    RunPart part = OnScreen(screen, index, text.size());
    Cell* cells = screen.Cells.data() + part.Cell;
    const char* codes = text.data() + part.Skip;
    // Each cell's attribute is read before the cell is replaced, so the colours stay. The new
    // cells are narrow whatever stood there, hence the mending afterwards.
    for (std::size_t i = 0; i < part.Count; ++i)
        cells[i] = Cp437Cell(static_cast<std::uint8_t>(codes[i]), cells[i].Attr);
    MendRunEdges(screen.Cells, part.Cell, part.Count);
}

void PaintAttr(ScreenState& screen, int column, int row, std::uint8_t attr, int count) {
    int index = CellIndex(screen, column, row);
    // A negative count is made 0 before the cast, which would otherwise turn it into a huge one.
    // Kinds and characters stay as they are, so no edge needs mending.
    RunPart part = OnScreen(screen, index, static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < part.Count; ++i)
        screen.Cells[part.Cell + i].Attr = attr;
}

// Only the index is checked, not the column: on 80 columns, column 81 of row 1 reads the first
// cell of row 2.
std::uint8_t ScreenCharAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return ' ';
    return Cp437Of(screen.Cells[static_cast<std::size_t>(index)]);
}

Cell ScreenCellAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return Cell{};
    return screen.Cells[static_cast<std::size_t>(index)];
}

std::uint8_t ScreenAttrAt(const ScreenState& screen, int column, int row) {
    int index = CellIndex(screen, column, row);
    if (index < 0 || index >= CellCount(screen))
        return 0;
    return screen.Cells[static_cast<std::size_t>(index)].Attr;
}

// If right is less than left or bottom less than top, nothing is painted.
void PaintArea(ScreenState& screen, int left, int top, int right, int bottom,
               std::uint8_t foreground, std::uint8_t background) {
    for (int row = top; row <= bottom; ++row)
        PaintAttr(screen, left, row, MakeAttr(foreground, background), right - left + 1);
}

// Two passes: PaintArea sets the attributes, then WriteChars puts in the character and keeps them.
void FillArea(ScreenState& screen, int left, int top, int right, int bottom,
              std::uint8_t foreground, std::uint8_t background, std::uint8_t c) {
    PaintArea(screen, left, top, right, bottom, foreground, background);
    for (int row = top; row <= bottom; ++row)
        WriteChars(screen, left, row,
                   CellRow(screen, static_cast<std::size_t>(std::max(0, right - left + 1)), c));
}

void ClearBottomBar(ScreenState& screen, std::uint8_t textColour) {
    // Columns fits into a byte, so the cap in Replicate never shortens the row; CharRow would give
    // a single blank on a screen wider than 80.
    WriteAt(screen, 1, screen.Rows, textColour, Replicate(' ', screen.Columns));
}

// The cursor functions count from the window, WriteAt from the screen: in a window with Left 11,
// cursor column 5 is screen column 15. The text is not cut at the window. If it ends at the
// window's last column or beyond, MoveCursor ignores the new place and the cursor stays where the
// text began.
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
    // An odd cell goes to the right: 11 characters in columns 1 to 80 leave 69, so the text starts
    // at column 35 with 34 cells before it and 35 behind. Text that is too long starts at left and
    // runs on past right.
    int column = length < span ? left + (span - length) / 2 : left;
    WriteAt(screen, column, row, attr, text);
}

void CentreColours(ScreenState& screen, int left, int right, int row, std::uint8_t foreground,
                   std::uint8_t background, std::string_view text) {
    // The text is cut to 80 before it is centred, so the cut length decides the column.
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

// Both coordinates are checked before either is stored, so a refused move leaves the row as well
// as the column alone. The sums stay int until then, so that a large value is refused rather than
// wrapped into a valid byte.
void MoveCursor(ScreenState& screen, int column, int row) {
    const Window& w = screen.ActiveWindow;
    int x = w.Left + column - 1;
    int y = w.Top + row - 1;
    if (column < 1 || row < 1 || x > w.Right || y > w.Bottom)
        return;
    screen.CursorColumn = static_cast<std::uint8_t>(x);
    screen.CursorRow = static_cast<std::uint8_t>(y);
}

// The reverse of MoveCursor's sum, for a cursor that stands inside the window.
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
    // The shape in force before is not kept; CursorOn brings back the normal one.
    SetCursorShape(screen, 14, 0);
}

// Changes just the window: the cursor keeps its screen position, and no cell is touched.
void SetConsoleWindow(ScreenState& screen, int left, int top, int right, int bottom) {
    screen.ActiveWindow.Left = static_cast<std::uint8_t>(std::clamp(left, 1, int(screen.Columns)));
    screen.ActiveWindow.Top = static_cast<std::uint8_t>(std::clamp(top, 1, int(screen.Rows)));
    screen.ActiveWindow.Right =
        static_cast<std::uint8_t>(std::clamp(right, left, int(screen.Columns)));
    screen.ActiveWindow.Bottom =
        static_cast<std::uint8_t>(std::clamp(bottom, top, int(screen.Rows)));
}

// With Right 80 and the cursor at 78 there is room for 3: "abcde" shows "abc", and the cursor
// stops at 80 instead of 81. Unlike WriteHere, text that reaches the edge still moves the cursor.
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

// Goes row by row, so cells beside a narrower window are kept, and WriteAt mends wide characters
// that the window's sides cut.
void ConsoleClear(ScreenState& screen) {
    const Window& w = screen.ActiveWindow;
    for (int row = w.Top; row <= w.Bottom; ++row)
        WriteAt(screen, w.Left, row, screen.CurrentAttr,
                std::string(static_cast<std::size_t>(w.Right - w.Left + 1), ' '));
    screen.CursorColumn = w.Left;
    screen.CursorRow = w.Top;
}

} // namespace tome
