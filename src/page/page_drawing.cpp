// Page drawing walks the stored bytes of a line and writes straight into the cells.
#include "page/page_drawing.h"

#include "document/document_image.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "support/text_cut.h"
#include "support/whole_number.h"

#include <algorithm>
#include <array>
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

// Draws line n of a wide document on row: the margin, then the line's elements from the
// view's column offset, a style's text in the style colour, the rest of the row blank.
void DrawWideLine(Page& page, std::uint32_t n, int row) {
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;
    WriteAt(screen, 1, row, view.TextColour, Replicate(' ', screen.Columns));
    if (n == 0 || n > LineCount(page))
        return;
    WideLineLookup found = page.Wide->Lines->Line(n);
    if (found.Problem) {
        std::string shown = CutToColumns(WideProblemMessage(*found.Problem), screen.Columns);
        WriteText(screen, 1, row, screen.Columns, 0, view.TextColour, shown);
        return;
    }
    const int first = view.ColumnOffset;
    const int end = first + screen.Columns;
    int d = PageMargin(page);
    int styles = 0;
    std::uint8_t attr = view.TextColour;
    auto write = [&](std::string_view text, int width) {
        int from = std::max(d, first);
        if (from < std::min(d + width, end))
            WriteText(screen, from - first + 1, row, end - from, from - d, attr, text);
        d += width;
    };
    for (std::string_view rest = found.Line; !rest.empty();) {
        WideElement element = NextWideElement(rest);
        switch (element.Kind) {
        case WideKind::Text:
            write(element.Text, TextColumns(element.Text));
            break;
        case WideKind::Tab:
            write("        ", 8);
            break;
        case WideKind::BoldStart:
        case WideKind::ItalicStart:
        case WideKind::UnderlineStart:
        case WideKind::CodeStart:
        case WideKind::StrikeStart:
        case WideKind::LinkStart:
            ++styles;
            attr = view.StyleColour;
            break;
        case WideKind::BoldEnd:
        case WideKind::ItalicEnd:
        case WideKind::UnderlineEnd:
        case WideKind::CodeEnd:
        case WideKind::StrikeEnd:
        case WideKind::LinkEnd:
            styles = std::max(styles - 1, 0);
            attr = styles > 0 ? view.StyleColour : view.TextColour;
            break;
        default:
            break;
        }
    }
    page.LongestLine = std::max(page.LongestLine, static_cast<std::uint32_t>(d));
    if (d > first && d < end && attr != view.TextColour)
        WriteAt(screen, d - first + 1, row, attr,
                Replicate(' ', static_cast<std::size_t>(end - d)));
}

// "§-" and the label of the menu entry whose section holds the page's first line.
std::string WideSectionLabel(const Page& page) {
    const WideFields& fields = page.Wide->Fields;
    if (fields.Menu.empty())
        return {};
    // The entries lead to sections in order, so the last one at or before the line is
    // found by halving: a bar drawn at every key stays cheap with thousands of entries.
    auto startsAfter = [&](std::uint32_t line, const WideMenuItem& item) {
        return item.Section == 0 || item.Section > fields.Sections.size() ||
               fields.Sections[item.Section - 1] > line;
    };
    auto after = std::upper_bound(fields.Menu.begin() + 1, fields.Menu.end(),
                                  page.View.FirstShownLine, startsAfter);
    return "\u00A7-" + (after - 1)->Label;
}

// The top bar of a wide document: the title at the left, the section label centred in the
// columns after it, each cut with "…" to its share when both do not fit.
void DrawWideTopText(Page& page) {
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;
    const int space = screen.Columns - 16; // the keys take the last 16 columns
    std::string title = page.Wide->Fields.Title;
    std::string label = WideSectionLabel(page);
    int titleWidth = TextColumns(title);
    int labelWidth = TextColumns(label);
    if (titleWidth + 1 + labelWidth > space) {
        int labelShare = std::min(labelWidth, std::max(24, space - 1 - titleWidth));
        title = CutToColumns(title, space - 1 - labelShare);
        label = CutToColumns(label, labelShare);
        titleWidth = TextColumns(title);
        labelWidth = TextColumns(label);
    }
    WriteText(screen, 1, 1, space, 0, view.BarColour, title);
    if (labelWidth == 0)
        return;
    // The classic place, centred in columns 23 to 64, where it is clear of the title.
    int left = titleWidth + 2;
    int right = space;
    if (left <= 23 && labelWidth <= 42) {
        left = 23;
        right = 64;
    }
    int column = left + std::max(0, (right - left + 1 - labelWidth) / 2);
    WriteText(screen, column, 1, space - column + 1, 0, view.BarColour, label);
}

} // namespace

void DrawLine(Page& page, std::uint32_t n, int row) {
    if (IsWide(page)) {
        DrawWideLine(page, n, row);
        return;
    }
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
    // The visible text of the elements between two styles, and the blanks after the line,
    // go to the screen as one run: a line's phrases are many and short.
    std::uint8_t drawAttr = view.TextColour;
    std::array<char, MaxScreenColumns> run;
    std::size_t runSize = 0;
    int runColumn = 1;
    auto writeRun = [&] {
        WriteAt(screen, runColumn, row, drawAttr, std::string_view(run.data(), runSize));
        runSize = 0;
    };
    for (LineDecoder line = DecodeStoredLine(image, static_cast<std::uint16_t>(n));
         !line.AtEnd() && d < end; line.Next()) {
        if (line.Kind() == LineElementKind::Style) {
            std::uint8_t c = line.Byte();
            bool on = c == ItalicOn || c == BoldOn || c == UnderlineOn;
            std::uint8_t attr = on ? view.StyleColour : view.TextColour;
            if (attr != drawAttr && runSize > 0)
                writeRun();
            drawAttr = attr;
            continue;
        }
        std::string_view text = line.Text();
        int width = static_cast<int>(text.size());
        int from = std::max(d, first);
        int to = std::min(d + width, end);
        if (from < to) {
            if (runSize == 0)
                runColumn = from - first + 1;
            text.substr(static_cast<std::size_t>(from - d), static_cast<std::size_t>(to - from))
                .copy(run.data() + runSize, static_cast<std::size_t>(to - from));
            runSize += static_cast<std::size_t>(to - from);
        }
        d += width;
    }
    // The rest of the row is blank in the attribute in force at the line's end; a line that
    // ends in the hidden columns leaves the whole row blank in the text colour.
    if (d <= first) {
        WriteAt(screen, 1, row, view.TextColour, Replicate(' ', screen.Columns));
        return;
    }
    if (d < end) {
        if (runSize == 0)
            runColumn = d - first + 1;
        std::fill_n(run.data() + runSize, end - d, ' ');
        runSize += static_cast<std::size_t>(end - d);
    }
    if (runSize > 0)
        writeRun();
}

void RedrawText(Page& page) {
    for (int r = 2; r <= ScreenRows(page) - 1; ++r)
        DrawLine(page, LinesAbove(page.View) + static_cast<std::uint32_t>(r - 1), r);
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
    std::string top(IsWide(page) ? std::string_view() : Title(image));
    top.append(width - 16 - top.size(), ' ');
    top.append(PageMenuCount(page) >= 1 ? InfoMenuKeys : InfoKey);
    WriteAt(screen, 1, 1, view.BarColour, top);
    if (IsWide(page))
        DrawWideTopText(page);

    std::string words(OutputWords(PageOutputRights(page)));
    words.append(19 - words.size(), ' ');
    std::string help = " L: ";
    help.append(static_cast<std::size_t>(5 + PositionWidth(page)), ' ');
    help += '\x18';
    help += '/';
    help += '\x19';
    help += ", ";
    help.append(KeyHelpMiddle);
    help.append(words);
    help.append(QuitKey);
    // A wider line number takes blanks from the key help: first the padding of the output
    // words, then the blank after each comma.
    for (std::size_t at = help.size(); help.size() > width && at-- > 0;)
        if (help[at] == ' ' && at > 0 && (help[at - 1] == ' ' || help[at - 1] == ','))
            help.erase(at, 1);
    help.resize(width, ' ');
    CentreInSpan(screen, 1, int(width), ScreenRows(page), view.BarColour, help);
    DrawBottomBar(page);
}

void DrawBottomBar(Page& page) {
    const DocumentImage& image = page.Image;
    ScreenState& screen = page.Screen;
    const ViewState& view = page.View;

    std::uint32_t last = LinesAbove(view) + TextRows(page);
    if (last > LineCount(page))
        last = LineCount(page);
    unsigned percent = LineCount(page) ? PercentHalfUp(last, LineCount(page)) : 100;
    std::string position = NumberText(last, PositionWidth(page));
    position += LinesCounted(page) ? NumberText(percent, 4) + "%" : std::string("   ?%");
    WriteAt(screen, 4, ScreenRows(page), view.BarColour, position);
    if (IsWide(page)) {
        DrawWideTopText(page);
        return;
    }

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

int PositionWidth(const Page& page) {
    // While a large text is counted, room for millions of lines.
    int width = LinesCounted(page) ? 5 : 7;
    for (std::uint32_t count = LineCount(page); count > 99999; count /= 10)
        ++width;
    return width;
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
