// The full-screen contents menu.
#pragma once

#include "page/page.h"

#include "support/fixed_string.h"

#include <cstdint>

namespace tome {

// The menu's record: the entry it opens on and the letters typed to pick one (UTF-8 in a
// wide document's menu: up to 20 characters of up to 4 bytes).
struct MenuState {
    std::uint16_t MenuSelection = 1;
    FixedString<80> TypedLetters;
    std::uint32_t EntriesDrawn = 0; // entries a wide menu drew since it opened: its work
};

// Lets the reader pick a section and shows it from its first line; Esc, or the console's
// end, keeps the page.
// True when a section was picked.
bool ContentsMenu(Page& page, MenuState& menu);

} // namespace tome
