// The full-screen contents menu.
#pragma once

#include "page/page.h"

#include "support/fixed_string.h"

#include <cstdint>

namespace tome {

// The menu's record: the entry it opens on and the letters typed to pick one.
struct MenuState {
    std::uint8_t MenuSelection = 1;
    FixedString<20> TypedLetters;
};

// Lets the reader pick a section and shows it from its first line; Esc, or the console's
// end, keeps the page.
// True when a section was picked.
bool ContentsMenu(Page& page, MenuState& menu);

} // namespace tome
