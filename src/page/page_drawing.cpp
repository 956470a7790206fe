// Page drawing walks the stored bytes of a line and writes straight into the cells.
#include "page/page_drawing.h"

#include "document/document_image.h"
#include "support/whole_number.h"

#include <algorithm>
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

} // namespace

void DrawLine(Page& page, std::uint16_t n, int row) {
    const DocumentImage& image = page.Image;
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;
    const int rowWidth = screen.Columns;
    if (n == 0 || n > LineCount(page)) {
        WriteAt(screen, 1, row, view.TextColour, Replicate(' ', screen.Columns));
        return;
    }
    // The row shows display columns [first, end) of the line written out whole; d is the
    // display column of the element in hand, the margin counted.
    const int first = view.ColumnOffset;
    const int end = first + rowWidth;
    int d = LeftMargin(image);
    if (d > first)
        WriteAt(screen, 1, row, view.TextColour,
                Replicate(' ', static_cast<std::size_t>(std::min(d, end) - first)));
    std::uint8_t drawAttr = view.TextColour;
    for (LineDecoder line = DecodeStoredLine(image, n); !line.AtEnd() && d < end; line.Next()) {
        if (line.Kind() == LineElementKind::Style) {
            std::uint8_t c = line.Byte();
            bool on = c == ItalicOn || c == BoldOn || c == UnderlineOn;
            drawAttr = on ? view.StyleColour : view.TextColour;
            continue;
        }
        std::string_view text = line.Text();
        int width = static_cast<int>(text.size());
        int from = std::max(d, first);
        int to = std::min(d + width, end);
        if (from < to)
            WriteAt(screen, from - first + 1, row, drawAttr,
                    text.substr(static_cast<std::size_t>(from - d),
                                static_cast<std::size_t>(to - from)));
        d += width;
    }
    // The rest of the row is blank in the attribute in force at the line's end; a line that
    // ends in the hidden columns leaves the whole row blank in the text colour.
    if (d <= first)
        WriteAt(screen, 1, row, view.TextColour, Replicate(' ', screen.Columns));
    else if (d < end)
        WriteAt(screen, d - first + 1, row, drawAttr,
                Replicate(' ', static_cast<std::size_t>(end - d)));
}

void RedrawText(Page& page) {
    for (int r = 2; r <= ScreenRows(page) - 1; ++r)
        DrawLine(page, static_cast<std::uint16_t>(LinesAbove(page.View) + r - 1), r);
}

void ScrollText(Page& page, bool down) {
    ScreenState& screen = page.Screen;
    SetConsoleWindow(screen, 1, 2, screen.Columns, ScreenRows(page) - 1);
    MoveCursor(screen, 1, 1);
    if (down)
        ConsoleInsertLine(screen);
    else
        ConsoleDeleteLine(screen);
    SetConsoleWindow(screen, 1, 1, screen.Columns, ScreenRows(page));
}

void DrawTopBar(Page& page) {
    const DocumentImage& image = page.Image;
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;

    // On a screen wider than 80 columns the bars run its whole width: the keys at the right
    // edge, the key help at the left and blanks after it.
    const std::size_t width = screen.Columns;
    std::string top(Title(image));
    top.append(width - 16 - top.size(), ' ');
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
    help.append(width - help.size(), ' ');
    CentreInSpan(screen, 1, int(width), ScreenRows(page), view.BarColour, help);
    DrawBottomBar(page);
}

void DrawBottomBar(Page& page) {
    const DocumentImage& image = page.Image;
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;

    unsigned last = LinesAbove(view) + ScreenRows(page) - 2u;
    if (last > LineCount(page))
        last = LineCount(page);
    unsigned percent = LineCount(page) ? PercentHalfUp(last, LineCount(page)) : 100;
    WriteAt(screen, 4, ScreenRows(page), view.BarColour,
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

void PageBackdrop::Redraw() {
    if (Owner == nullptr)
        return;
    DrawTopBar(*Owner);
    RedrawText(*Owner);
}

} // namespace tome
