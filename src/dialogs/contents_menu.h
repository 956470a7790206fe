// The full-screen contents menu.
#pragma once

#include "page/reader.h"

namespace tome {

// Lets the reader pick a section and shows it from its first line; Esc keeps the page.
// True when a section was picked.
bool ContentsMenu(Reader& reader);

} // namespace tome
