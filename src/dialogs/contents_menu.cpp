// The contents menu: the section labels in one to three columns, chosen by arrows or letters.
#include "dialogs/contents_menu.h"

#include "dialogs/wide_menu.h"
#include "page/page_drawing.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"

#include <algorithm>
#include <string_view>

namespace tome {

namespace {

constexpr std::string_view MenuPrompt = "Use arrow keys or type letters: ";
// Three columns start 24 apart; a label keeps two blank columns before the next one.
constexpr std::uint8_t ThreeColumnLabelWidth = 22;
constexpr std::size_t TypedLettersCapacity = 20;

struct MenuColours {
    std::uint8_t Foreground, Background, Highlight;
};

// One opening's arrangement. first is the first column's entry count (h or i), secondLast
// the number of the second column's last entry (j); with fewer columns both cover the rest.
struct MenuLayout {
    int MenuColumns = 1;
    int ColumnStart[3] = {};
    int Top = 0;
    int First = 0;
    int SecondLast = 0;
};

struct EntryPlace {
    int Column, Row;
};

MenuColours ChooseColours(Page& page) {
    if (!ColourScreen(page.Screen))
        return {15, 0, MakeAttr(0, 7)};
    // Styles beyond the three known ones are taken as the first, in the header as well.
    if (HeaderByte(page.Image, MenuStyleOffset) > 3)
        StoreMenuStyle(page.Edits, 1);
    switch (MenuStyle(page.Image)) {
    case 2:
        return {7, 0, MakeAttr(0, 3)};
    case 3:
        return {15, 4, MakeAttr(0, 7)};
    default:
        return {15, 1, MakeAttr(0, 3)};
    }
}

// Labels wider than a third of the screen's room are cut for good, the top bar's included.
void CutLabelsForThreeColumns(Page& page, int count) {
    if (page.View.LabelWidth <= ThreeColumnLabelWidth)
        return;
    for (int k = 1; k <= count; ++k) {
        CutMenuLabel(page.Edits, static_cast<std::size_t>(k), ThreeColumnLabelWidth);
    }
    page.View.LabelWidth = ThreeColumnLabelWidth;
}

// The block of entries is centred about row 13, or row 12 on a screen of 24 rows, so that
// the prompt row above the frame's bottom line stays free.
MenuLayout WorkOutLayout(int count, int width, int screenRows) {
    MenuLayout layout;
    int half = width / 2;
    const int centre = screenRows >= 25 ? 13 : 12;
    if (count <= 15) {
        layout.MenuColumns = 1;
        layout.ColumnStart[0] = 41 - half;
        layout.Top = centre - count / 2 - (count < 9 ? 1 : 0);
        layout.First = layout.SecondLast = count;
    } else if (count <= 30) {
        int h = count - count / 2;
        layout.MenuColumns = 2;
        layout.ColumnStart[0] = 21 - half;
        layout.ColumnStart[1] = 61 - half;
        layout.Top = centre - h / 2;
        layout.First = h;
        layout.SecondLast = count;
    } else {
        int i = count / 3 + (count % 3 != 0 ? 1 : 0);
        int r = count - i;
        layout.MenuColumns = 3;
        layout.ColumnStart[0] = 17 - half;
        layout.ColumnStart[1] = 41 - half;
        layout.ColumnStart[2] = 65 - half;
        layout.Top = centre - i / 2;
        layout.First = i;
        layout.SecondLast = i + r - r / 2;
    }
    return layout;
}

EntryPlace PlaceOf(const MenuLayout& layout, int e) {
    if (e <= layout.First)
        return {layout.ColumnStart[0], layout.Top + e};
    if (e <= layout.SecondLast)
        return {layout.ColumnStart[1], layout.Top + e - layout.First};
    return {layout.ColumnStart[2], layout.Top + e - layout.SecondLast};
}

void DrawEntry(Page& page, const MenuLayout& layout, int e, std::uint8_t attr) {
    EntryPlace place = PlaceOf(layout, e);
    WriteAt(page.Screen, place.Column, place.Row, attr,
            MenuLabel(page.Image, static_cast<std::size_t>(e)));
}

// Left and Right keep the row where the other column has it.
int MoveSideways(const MenuLayout& layout, int count, int selection, bool left) {
    int i = layout.First;
    int j = layout.SecondLast;
    switch (layout.MenuColumns) {
    case 1:
        return selection;
    case 2:
        return std::min(selection > i ? selection - i : selection + i, count);
    default:
        if (selection <= i)
            return std::min(left ? selection + j : selection + i, count);
        if (selection <= j)
            return left ? selection - i : std::min(selection - i + j, count);
        return left ? selection - j + i : selection - j;
    }
}

int MoveByScanCode(const MenuLayout& layout, int count, int selection, std::uint8_t code) {
    switch (code) {
    case scan::Home:
        return 1;
    case scan::End:
        return count;
    case scan::Up:
        return selection <= 1 ? count : selection - 1;
    case scan::Down:
        return selection >= count ? 1 : selection + 1;
    case scan::Left:
    case scan::Right:
        return MoveSideways(layout, count, selection, code == scan::Left);
    default:
        return selection;
    }
}

bool PicksByLetter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// The entry whose label begins with the most of the typed letters, case-blind; the lower
// number wins a tie, and the selection stays when no label agrees even in its first letter.
int BestMatch(const DocumentImage& image, int count, std::string_view typed, int selection) {
    std::size_t best = 0;
    for (int e = 1; e <= count; ++e) {
        std::string_view label = MenuLabel(image, static_cast<std::size_t>(e));
        std::size_t limit = std::min(label.size(), typed.size());
        std::size_t agree = 0;
        while (agree < limit && UpperCaseChar(static_cast<std::uint8_t>(typed[agree])) ==
                                    UpperCaseChar(static_cast<std::uint8_t>(label[agree])))
            ++agree;
        if (agree > best) {
            best = agree;
            selection = e;
        }
    }
    return selection;
}

void TypeLetter(Page& page, MenuState& menu, int count, std::uint8_t c) {
    if (menu.TypedLetters.Size() >= TypedLettersCapacity)
        return;
    WriteHere(page.Screen, ByteText(c));
    menu.TypedLetters.Append(c);
    menu.MenuSelection = static_cast<std::uint8_t>(
        BestMatch(page.Image, count, menu.TypedLetters.View(), menu.MenuSelection));
}

void RubOutLetter(Page& page, MenuState& menu) {
    ScreenState& screen = page.Screen;
    if (menu.TypedLetters.Empty())
        return;
    menu.TypedLetters.Truncate(menu.TypedLetters.Size() - 1);
    MoveCursor(screen, CursorColumn(screen) - 1, CursorRow(screen));
    WriteHere(screen, " ");
    MoveCursor(screen, CursorColumn(screen) - 1, CursorRow(screen));
}

} // namespace

MenuEnd ContentsMenu(Page& page, MenuState& menu) {
    if (IsWide(page))
        return WideContentsMenu(page, menu);
    ScreenState& screen = page.Screen;
    ViewState& view = page.View;
    const int count = MenuCount(page.Image);
    if (count == 0) {
        DrawTopBar(page);
        RedrawText(page);
        return MenuEnd::Kept;
    }
    if (menu.MenuSelection < 1 || menu.MenuSelection > count)
        menu.MenuSelection = 1;

    BlinkOff(screen);
    const MenuColours colours = ChooseColours(page);
    const std::uint8_t normal = MakeAttr(colours.Foreground, colours.Background);
    if (count > 30)
        CutLabelsForThreeColumns(page, count);
    menu.TypedLetters.Clear();
    MenuLayout layout;
    // The whole menu, drawn again with its selection and typed letters when the screen
    // changes size.
    auto draw = [&] {
        // On a wider screen the frame spans it whole and the rest is centred.
        const int width = screen.Columns;
        const int shift = CentringShift(screen);
        FillArea(screen, 1, 1, width, ScreenRows(page), colours.Foreground, colours.Background,
                 ' ');
        layout = WorkOutLayout(count, view.LabelWidth, ScreenRows(page));
        for (int& start : layout.ColumnStart)
            start += shift;
        DrawFrame(screen, 1, 1, width, ScreenRows(page), colours.Foreground, colours.Background, 1);
        for (std::size_t k = 1; k <= HeadingCount(page.Image); ++k)
            CentreColours(screen, 1 + shift, 80 + shift, static_cast<int>(k), 14,
                          colours.Background, MenuHeading(page.Image, k));
        for (int e = 1; e <= count; ++e)
            DrawEntry(page, layout, e, normal);
        DrawEntry(page, layout, menu.MenuSelection, colours.Highlight);
        screen.CurrentAttr = normal;
        MoveCursor(screen, 18 + shift, ScreenRows(page) - 1);
        WriteHere(screen, MenuPrompt);
        WriteHere(screen, menu.TypedLetters.View());
    };
    draw();
    CursorOn(screen);

    Key key;
    bool news = false;
    do {
        std::optional<Key> got = GetKeyOrEvent(screen);
        if (!got) {
            news = true;
            break;
        }
        key = *got;
        if (key == EndKey) // the console ended: the menu is given up as after Esc
            break;
        if (key == ResizeKey) {
            draw();
            continue;
        }
        DrawEntry(page, layout, menu.MenuSelection, normal);
        if (key.Extended)
            menu.MenuSelection = static_cast<std::uint8_t>(
                MoveByScanCode(layout, count, menu.MenuSelection, key.Code));
        else if (PicksByLetter(key.Code))
            TypeLetter(page, menu, count, key.Code);
        else if (key.Code == KeyBackspace)
            RubOutLetter(page, menu);
        DrawEntry(page, layout, menu.MenuSelection, colours.Highlight);
    } while (!IsPlain(key, KeyEnter) && !IsPlain(key, KeyEsc));

    const bool chosen = !news && IsPlain(key, KeyEnter);
    CursorOff(screen);
    if (chosen)
        view.FirstShownLine = SectionStart(page.Image, menu.MenuSelection);
    DrawTopBar(page);
    RedrawText(page);
    return chosen ? MenuEnd::Picked : news ? MenuEnd::News : MenuEnd::Kept;
}

} // namespace tome
