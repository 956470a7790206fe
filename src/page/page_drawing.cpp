// Page drawing walks the stored bytes of a line and writes straight into the cells.
#include "page/page_drawing.h"

#include "document/document_image.h"

#include <string_view>

namespace tome {

namespace {

constexpr std::string_view InfoMenuKeys = " <I>nfo, <M>enu ";
constexpr std::string_view InfoKey = "         <I>nfo ";
constexpr std::string_view KeyHelpMiddle = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
constexpr std::string_view QuitKey = " <Q>uit ";

std::string_view OutputWords(std::uint8_t rights) {
    switch (rights) {
    case 1:
        return "<P>rint, ";
    case 2:
        return "<T>o file,";
    case 3:
        return "<P>rint, <T>o file,";
    default:
        return "";
    }
}

std::string_view CharText(const std::uint8_t& c) {
    return {reinterpret_cast<const char*>(&c), 1};
}

} // namespace

int LineWalker::TextWidth() const {
    std::uint8_t c = Byte();
    if (c == TabByte)
        return 8;
    if (IsPhrase())
        return static_cast<int>(Phrase(*image, c).size());
    return IsStyle() ? 0 : 1;
}

LineWalker StartLineWalk(const DocumentImage& image, std::uint16_t n) {
    LineWalker walk;
    walk.image = &image;
    walk.p = LineStart(image, n);
    walk.packing = PackingOn(image);
    walk.literalLine = walk.packing && image.body[walk.p] == LiteralMark;
    if (walk.literalLine)
        ++walk.p;
    return walk;
}

int SkipHiddenColumns(LineWalker& walk, int leftMargin, int columnOffset) {
    if (columnOffset == 0)
        return leftMargin + 1;
    // Elements are taken while the width so far is at most the offset, so an element that
    // starts right at the first visible column is hidden too and shows as blanks.
    int w = leftMargin;
    while (!walk.AtEnd() && w <= columnOffset) {
        w += walk.DisplayWidth();
        walk.Next();
    }
    return walk.AtEnd() ? 0 : w - columnOffset + 1;
}

int DrawnCells(const LineWalker& walk, int col) {
    std::uint8_t c = walk.Byte();
    if (walk.IsStyle() || c == Tilde)
        return 0;
    if (c == TabByte)
        return col <= 72 ? 8 : 0;
    int width = walk.TextWidth();
    return col + width - 1 <= 80 ? width : 0;
}

void DrawLine(Reader& reader, std::uint16_t n, int row) {
    const DocumentImage& image = reader.image;
    ScreenState& screen = reader.screen;
    const ViewState& view = reader.view;
    if (n == 0 || n > view.LineCount) {
        WriteAt(screen, 1, row, view.TextColour, Replicate(' ', 80));
        return;
    }
    LineWalker walk = StartLineWalk(image, n);
    int col = SkipHiddenColumns(walk, LeftMargin(image), view.ColumnOffset);
    if (col == 0) {
        WriteAt(screen, 1, row, view.TextColour, Replicate(' ', 80));
        return;
    }
    if (view.ColumnOffset != 0)
        WriteAt(screen, 1, row, view.TextColour, Replicate(' ', static_cast<std::size_t>(col - 1)));
    WriteAt(screen, 1, row, view.TextColour, view.MarginText.View());

    std::uint8_t drawAttr = view.TextColour;
    for (; !walk.AtEnd(); walk.Next()) {
        std::uint8_t c = walk.Byte();
        if (walk.IsStyle()) {
            bool on = c == ItalicOn || c == BoldOn || c == UnderlineOn;
            drawAttr = on ? view.StyleColour : view.TextColour;
            continue;
        }
        int cells = DrawnCells(walk, col);
        if (cells == 0)
            continue;
        if (c == TabByte)
            WriteAt(screen, col, row, drawAttr, "        ");
        else if (walk.IsPhrase())
            WriteAt(screen, col, row, drawAttr, Phrase(image, c));
        else
            WriteAt(screen, col, row, drawAttr, CharText(c));
        col += cells;
    }
    if (col <= 80)
        WriteAt(screen, col, row, drawAttr, Replicate(' ', static_cast<std::size_t>(81 - col)));
}

void RedrawText(Reader& reader) {
    for (int r = 2; r <= reader.view.ScreenRows - 1; ++r)
        DrawLine(reader, static_cast<std::uint16_t>(LinesAbove(reader.view) + r - 1), r);
}

void ScrollText(Reader& reader, bool down) {
    ScreenState& screen = reader.screen;
    SetConsoleWindow(screen, 1, 2, 80, reader.view.ScreenRows - 1);
    MoveCursor(screen, 1, 1);
    if (down)
        ConsoleInsertLine(screen);
    else
        ConsoleDeleteLine(screen);
    SetConsoleWindow(screen, 1, 1, 80, reader.view.ScreenRows);
}

void DrawTopBar(Reader& reader) {
    const DocumentImage& image = reader.image;
    ScreenState& screen = reader.screen;
    const ViewState& view = reader.view;

    std::string top(Title(image));
    top.append(64 - top.size(), ' ');
    top.append(MenuCount(image) >= 1 ? InfoMenuKeys : InfoKey);
    WriteAt(screen, 1, 1, view.BarColour, top);

    std::string words(OutputWords(OutputRights(image)));
    words.append(19 - words.size(), ' ');
    std::string help = " L: ";
    help.append(10, ' ');
    help += '\x18';
    help += '/';
    help += '\x19';
    help += ", ";
    help.append(KeyHelpMiddle);
    help.append(words);
    help.append(QuitKey);
    CentreInSpan(screen, 1, 80, view.ScreenRows, view.BarColour, help);
    DrawBottomBar(reader);
}

void DrawBottomBar(Reader& reader) {
    const DocumentImage& image = reader.image;
    ScreenState& screen = reader.screen;
    const ViewState& view = reader.view;

    unsigned last = LinesAbove(view) + view.ScreenRows - 2u;
    if (last > view.LineCount)
        last = view.LineCount;
    // last / LineCount * 100 to the nearest whole number, a half upward, in exact arithmetic
    // so that a true half such as 57.5 never comes out as 57.
    unsigned percent = view.LineCount ? (last * 200 + view.LineCount) / (2u * view.LineCount) : 100;
    WriteAt(screen, 4, view.ScreenRows, view.BarColour,
            NumberText(last, 5) + NumberText(percent, 4) + "%");

    std::uint8_t menuCount = MenuCount(image);
    if (menuCount == 0)
        return;
    std::size_t entry = menuCount;
    for (std::size_t i = 1; i < menuCount; ++i) {
        if (SectionStart(image, i + 1) > view.FirstShownLine) {
            entry = i;
            break;
        }
    }
    std::string label = "\x15-";
    label.append(MenuLabel(image, entry));
    CentreInSpan(screen, 23, 64, 1, view.BarColour, label);
}

std::string NumberText(unsigned value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}

} // namespace tome
