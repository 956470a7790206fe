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

// How the menu ended: a section picked, the page kept (Esc or the console's end), or news
// from the console's event source (a new version of the document), the page kept; the
// caller takes the news and opens the menu again.
enum class MenuEnd : std::uint8_t { Picked, Kept, News };

// Lets the reader pick a section and shows it from its first line.
MenuEnd ContentsMenu(Page& page, MenuState& menu);

} // namespace tome
