// The help box: every key of the reader in a framed box that leaves no trace.
#include "dialogs/help_box.h"

#include "dialogs/lines_box.h"

#include <algorithm>

namespace tome {

namespace {

// Lays the reader's keys out in two columns between a title and a footer, in a box as high as the
// longer column needs. HelpBox hands ShowUntilKey a drawing callback, which runs again after a
// change of screen size.
constexpr int BoxTop = 5;
constexpr int FirstEntryRow = BoxTop + 3;
constexpr int LeftColumn = 4;
constexpr int RightColumn = 44;
// Left actions start at column 4 + 19 = 23, which leaves them 21 columns before the right keys at
// 44.
constexpr std::size_t MovingKeysWidth = 19;
constexpr std::size_t CommandKeysWidth = 8;
constexpr std::string_view HelpTitle = "The keys of the reader";
constexpr std::string_view Footer = "^ is Ctrl.  Any key closes this help.";

void WriteEntry(ScreenState& screen, int column, int row, std::size_t keysWidth,
                const HelpEntry& entry) {
    std::string text = entry.Keys;
    // Pads or cuts the keys to a fixed number of bytes, so the actions line up.
    text.resize(keysWidth, ' ');
    text += entry.Action;
    WriteAt(screen, column, row, screen.CurrentAttr, text);
}

} // namespace

void HelpBox(Page& page, const HelpColumns& keys) {
    ScreenState& screen = page.Screen;
    const BoxColours colours = LinesBoxColours(screen);
    const std::vector<HelpEntry>& moving = keys.Moving;
    const std::vector<HelpEntry>& commands = keys.Commands;
    const int rows = static_cast<int>(std::max(moving.size(), commands.size()));
    // With 10 rows, entries fill rows 8 to 17, the footer takes 19 and the box ends at 20.
    const int bottom = FirstEntryRow + rows + 2;
    // The box spans the whole width of the screen, its text centred in it.
    ShowUntilKey(page, [&] {
        const int width = screen.Columns;
        const int shift = CentringShift(screen);
        // Must come before the entries: it sets the current attribute WriteEntry uses.
        OpenLinesBox(page, 1, BoxTop, width, bottom, colours);
        CentreColours(screen, 3, width - 2, BoxTop + 1, colours.Foreground, colours.Background,
                      HelpTitle);
        for (std::size_t i = 0; i < moving.size(); ++i)
            WriteEntry(screen, LeftColumn + shift, FirstEntryRow + static_cast<int>(i),
                       MovingKeysWidth, moving[i]);
        for (std::size_t i = 0; i < commands.size(); ++i)
            WriteEntry(screen, RightColumn + shift, FirstEntryRow + static_cast<int>(i),
                       CommandKeysWidth, commands[i]);
        CentreColours(screen, 3, width - 2, bottom - 1, colours.Foreground, colours.Background,
                      Footer);
    });
}

} // namespace tome
