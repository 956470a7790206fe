// The contents menu of a wide document: one column of levelled entries that scrolls.
#pragma once

#include "dialogs/contents_menu.h"

#include <string_view>
#include <vector>

namespace tome {

// Where the entries stand: a block of Width columns from column Left, Rows entries from row
// FirstRow, the rest scrolled out of it.
struct WideMenuLayout {
    int Left = 1, Width = 1, FirstRow = 5, Rows = 1;
};

// The block for entries as wide as blockWidth (cut to the room inside the frame), count of
// them, on a screen of columns by rows: centred, and about row 13 on 25 rows as the classic
// menu's.
WideMenuLayout LayOutWideMenu(int blockWidth, int count, int columns, int rows);

// The selected entry and the first one shown, both from 1.
struct WideMenuPlace {
    int Selection = 1, Top = 1;
    friend bool operator==(const WideMenuPlace&, const WideMenuPlace&) = default;
};

// The place after the extended key code: Up and Down (round from end to end), PgUp and PgDn
// (a view of rows further), Home and End; the view keeps the selection in it.
WideMenuPlace MoveInWideMenu(WideMenuPlace at, int count, int rows, std::uint8_t code);

// The entry whose label begins with the most of the typed characters (UTF-8), both folded
// (NFC, full case folding); the lower number wins a tie, and selection stays when no label
// agrees even in its first character.
int PickByTypedLetters(const std::vector<WideMenuItem>& menu, std::string_view typed,
                       int selection);

// The contents menu of a wide document, as ContentsMenu.
MenuEnd WideContentsMenu(Page& page, MenuState& menu);

} // namespace tome
