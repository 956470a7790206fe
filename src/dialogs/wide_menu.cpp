// The contents menu of a wide document: levelled UTF-8 labels in one column that scrolls,
// picked by arrows, page keys or the labels' first characters in any script.
#include "dialogs/wide_menu.h"

#include "page/page_drawing.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "support/char_width.h"
#include "support/cp437.h"
#include "support/search_fold.h"
#include "support/text_cut.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tome {

namespace {

constexpr std::string_view MenuPrompt = "Use arrow keys or type letters: ";
constexpr std::size_t TypedLettersLimit = 20; // characters
constexpr int IndentPerLevel = 2;
// Entries stand from row 5 to the third row from the bottom: the headings above, a blank
// row and the prompt below.
constexpr int FirstEntryRow = 5;
constexpr int RowsBelowEntries = 3;
constexpr std::uint8_t MoreAbove = 0x1E, MoreBelow = 0x1F; // code page 437's ▲ and ▼

struct MenuColours {
    std::uint8_t Foreground, Background, Highlight;
};

// The classic menu's colours for the three styles; a style beyond them is taken as the
// first, in the document's fields as well.
MenuColours WideMenuColours(Page& page) {
    if (!ColourScreen(page.Screen))
        return {15, 0, MakeAttr(0, 7)};
    std::uint8_t& style = page.Wide->Fields.MenuStyle;
    if (style > 3)
        style = 1;
    switch (style) {
    case 2:
        return {7, 0, MakeAttr(0, 3)};
    case 3:
        return {15, 4, MakeAttr(0, 7)};
    default:
        return {15, 1, MakeAttr(0, 3)};
    }
}

int IndentOf(const WideMenuItem& item) {
    return IndentPerLevel * (std::clamp<int>(item.Level, 1, 3) - 1);
}

// The columns the widest entry takes with its indent.
int WidestEntry(const std::vector<WideMenuItem>& menu) {
    int widest = 1;
    for (const WideMenuItem& item : menu)
        widest = std::max(widest, IndentOf(item) + TextColumns(item.Label));
    return widest;
}

int KeepInView(int top, int selection, int rows, int count) {
    if (selection < top)
        top = selection;
    else if (selection >= top + rows)
        top = selection - rows + 1;
    return std::clamp(top, 1, std::max(1, count - rows + 1));
}

// The byte length of the first `clusters` characters of text.
std::size_t PrefixOfClusters(std::string_view text, std::size_t clusters) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < clusters && at < text.size(); ++k) {
        TextCluster cluster = NextCluster(text, at);
        if (cluster.End <= at)
            break;
        at = cluster.End;
    }
    return at;
}

// The byte length of text without its last character.
std::size_t WithoutLastCharacter(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (static_cast<std::uint8_t>(text[end - 1]) & 0xC0) == 0x80)
        --end;
    return end > 0 ? end - 1 : 0;
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
    }));
}

// The open menu: its document, screen, colours and where it stands.
struct OpenMenu {
    Page& Shown;
    MenuState& Menu;
    MenuColours Colours;
    std::uint8_t Normal;
    int Count;
    int Widest;
    WideMenuLayout Layout;
    int Top = 1;

    const WideMenuItem& Item(int e) const {
        return Shown.Wide->Fields.Menu[static_cast<std::size_t>(e - 1)];
    }

    // One entry on its row: the indent in the menu's colours, the label (cut with "…" where
    // the block is too narrow) and the rest of the block in attr.
    void DrawEntry(int e, std::uint8_t attr) {
        if (e < Top || e >= Top + Layout.Rows)
            return;
        ScreenState& screen = Shown.Screen;
        const int row = Layout.FirstRow + e - Top;
        const int indent = std::min(IndentOf(Item(e)), Layout.Width - 1);
        const int room = Layout.Width - indent;
        WriteAt(screen, Layout.Left, row, Normal, Replicate(' ', static_cast<std::size_t>(indent)));
        const int used = WriteText(screen, Layout.Left + indent, row, room, 0, attr,
                                   CutToColumns(Item(e).Label, room));
        WriteAt(screen, Layout.Left + indent + used, row, attr,
                Replicate(' ', static_cast<std::size_t>(room - used)));
        ++Menu.EntriesDrawn;
    }

    // The shown entries and the marks beside the block's first and last rows that tell of
    // entries scrolled out above or below.
    void DrawEntries() {
        for (int e = Top; e < Top + Layout.Rows && e <= Count; ++e)
            DrawEntry(e, e == Menu.MenuSelection ? Colours.Highlight : Normal);
        ScreenState& screen = Shown.Screen;
        const int column = Layout.Left + Layout.Width;
        const int last = Layout.FirstRow + Layout.Rows - 1;
        WriteAt(screen, column, Layout.FirstRow, Normal, " ");
        WriteAt(screen, column, last, Normal, " ");
        if (Top > 1)
            WriteAt(screen, column, Layout.FirstRow, Normal, ByteText(MoreAbove));
        if (Top + Layout.Rows <= Count)
            WriteAt(screen, column, last, Normal, ByteText(MoreBelow));
    }

    // The prompt and the typed characters, the cursor behind them.
    void DrawPrompt() {
        ScreenState& screen = Shown.Screen;
        const int row = ScreenRows(Shown) - 1;
        const int column = 18 + CentringShift(screen) + static_cast<int>(MenuPrompt.size());
        const int room = std::max(0, screen.Columns - column);
        WriteAt(screen, column, row, Normal, Replicate(' ', static_cast<std::size_t>(room)));
        const int used = WriteText(screen, column, row, room, 0, Normal, Menu.TypedLetters.View());
        MoveCursor(screen, column + used, row);
    }

    // The whole menu at the screen's size.
    void Draw() {
        ScreenState& screen = Shown.Screen;
        const int width = screen.Columns;
        const int rows = ScreenRows(Shown);
        FillArea(screen, 1, 1, width, rows, Colours.Foreground, Colours.Background, ' ');
        DrawFrame(screen, 1, 1, width, rows, Colours.Foreground, Colours.Background, 1);
        const std::vector<std::string>& headings = Shown.Wide->Fields.Headings;
        for (std::size_t k = 0; k < std::min<std::size_t>(headings.size(), 3); ++k) {
            std::string heading = CutToColumns(headings[k], width - 2);
            const int columns = TextColumns(heading);
            if (columns > 0)
                WriteText(screen, 1 + (width - columns) / 2, static_cast<int>(k) + 1, columns, 0,
                          MakeAttr(14, Colours.Background), heading);
        }
        Layout = LayOutWideMenu(Widest, Count, width, rows);
        Top = KeepInView(Menu.MenuSelection - (Layout.Rows - 1) / 2, Menu.MenuSelection,
                         Layout.Rows, Count);
        DrawEntries();
        screen.CurrentAttr = Normal;
        MoveCursor(screen, 18 + CentringShift(screen), rows - 1);
        WriteHere(screen, MenuPrompt);
        DrawPrompt();
    }

    // The selection moves: two entries drawn again, or the whole view when it scrolls.
    void Select(WideMenuPlace to) {
        const int from = Menu.MenuSelection;
        Menu.MenuSelection = static_cast<std::uint16_t>(to.Selection);
        if (to.Top != Top) {
            Top = to.Top;
            DrawEntries();
        } else if (to.Selection != from) {
            DrawEntry(from, Normal);
            DrawEntry(to.Selection, Colours.Highlight);
        }
    }

    void TypeLetter(char32_t c) {
        std::string letter = Utf8Of(c);
        if (CharacterCount(Menu.TypedLetters.View()) >= TypedLettersLimit ||
            Menu.TypedLetters.Size() + letter.size() > Menu.TypedLetters.Capacity)
            return;
        Menu.TypedLetters.Append(letter);
        const int picked = PickByTypedLetters(Shown.Wide->Fields.Menu, Menu.TypedLetters.View(),
                                              Menu.MenuSelection);
        Select({picked, KeepInView(Top, picked, Layout.Rows, Count)});
        DrawPrompt();
    }

    void RubOutLetter() {
        if (Menu.TypedLetters.Empty())
            return;
        Menu.TypedLetters.Truncate(WithoutLastCharacter(Menu.TypedLetters.View()));
        DrawPrompt();
    }
};

} // namespace

WideMenuLayout LayOutWideMenu(int blockWidth, int count, int columns, int rows) {
    WideMenuLayout layout;
    layout.Width = std::clamp(blockWidth, 1, std::max(1, columns - 4));
    layout.Left = 1 + (columns - layout.Width + 1) / 2;
    const int room = std::max(1, rows - RowsBelowEntries - FirstEntryRow + 1);
    layout.Rows = std::clamp(count, 1, room);
    layout.FirstRow = FirstEntryRow + (room - layout.Rows) / 2;
    return layout;
}

WideMenuPlace MoveInWideMenu(WideMenuPlace at, int count, int rows, std::uint8_t code) {
    int selection = at.Selection;
    int top = at.Top;
    switch (code) {
    case scan::Home:
        selection = 1;
        break;
    case scan::End:
        selection = count;
        break;
    case scan::Up:
        selection = selection <= 1 ? count : selection - 1;
        break;
    case scan::Down:
        selection = selection >= count ? 1 : selection + 1;
        break;
    case scan::PgDn:
        selection = std::min(count, selection + rows);
        top += rows;
        break;
    case scan::PgUp:
        selection = std::max(1, selection - rows);
        top -= rows;
        break;
    default:
        return at;
    }
    top = std::clamp(top, 1, std::max(1, count - rows + 1));
    return {selection, KeepInView(top, selection, rows, count)};
}

int PickByTypedLetters(const std::vector<WideMenuItem>& menu, std::string_view typed,
                       int selection) {
    FoldedText key, label;
    FoldForSearch(typed, key);
    if (key.Text.empty())
        return selection;
    // Where in the folded key each typed character ends.
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < typed.size();) {
        TextCluster cluster = NextCluster(typed, at);
        if (cluster.End <= at)
            break;
        at = cluster.End;
        ends.push_back(FoldedOffset(key, at));
    }
    // No character folds to nothing, so the label's first key-size characters fold at least
    // as long as the key.
    std::size_t best = 0;
    for (std::size_t e = 0; e < menu.size(); ++e) {
        std::string_view text = menu[e].Label;
        FoldForSearch(text.substr(0, PrefixOfClusters(text, key.Text.size())), label);
        auto differ =
            std::mismatch(key.Text.begin(), key.Text.end(), label.Text.begin(), label.Text.end());
        const auto same = static_cast<std::size_t>(differ.first - key.Text.begin());
        std::size_t agree = 0;
        while (agree < ends.size() && ends[agree] <= same)
            ++agree;
        if (agree > best) {
            best = agree;
            selection = static_cast<int>(e + 1);
        }
    }
    return selection;
}

MenuEnd WideContentsMenu(Page& page, MenuState& menu) {
    ScreenState& screen = page.Screen;
    const int count = static_cast<int>(std::min<std::size_t>(
        page.Wide->Fields.Menu.size(), std::numeric_limits<std::uint16_t>::max()));
    if (count == 0) {
        DrawTopBar(page);
        RedrawText(page);
        return MenuEnd::Kept;
    }
    if (menu.MenuSelection < 1 || menu.MenuSelection > count)
        menu.MenuSelection = 1;

    BlinkOff(screen);
    const MenuColours colours = WideMenuColours(page);
    menu.TypedLetters.Clear();
    menu.EntriesDrawn = 0;
    OpenMenu open{page,    menu,
                  colours, MakeAttr(colours.Foreground, colours.Background),
                  count,   WidestEntry(page.Wide->Fields.Menu),
                  {},      1};
    open.Draw();
    CursorOn(screen);

    Key key;
    bool news = false;
    do {
        std::optional<Key> got = GetKeyOrEvent(screen, true); // letters of any script pick
        if (!got) {
            news = true;
            break;
        }
        key = *got;
        if (key == EndKey) // the console ended: the menu is given up as after Esc
            break;
        if (key == ResizeKey) {
            open.Draw();
            continue;
        }
        if (key.Extended && key.Char == 0)
            open.Select(
                MoveInWideMenu({menu.MenuSelection, open.Top}, count, open.Layout.Rows, key.Code));
        else if (IsPlain(key, KeyBackspace))
            open.RubOutLetter();
        else if (char32_t c = TypedCharacter(key); c != 0)
            open.TypeLetter(c);
    } while (!IsPlain(key, KeyEnter) && !IsPlain(key, KeyEsc));

    const bool chosen = !news && IsPlain(key, KeyEnter);
    CursorOff(screen);
    if (chosen) {
        const std::uint32_t section = open.Item(menu.MenuSelection).Section;
        const std::vector<std::uint32_t>& sections = page.Wide->Fields.Sections;
        if (section >= 1 && section <= sections.size())
            page.View.FirstShownLine = sections[section - 1];
    }
    DrawTopBar(page);
    RedrawText(page);
    return chosen ? MenuEnd::Picked : news ? MenuEnd::News : MenuEnd::Kept;
}

} // namespace tome
