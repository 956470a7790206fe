// Cutting UTF-8 text to a number of screen columns, whole characters only.
#pragma once

#include <string>
#include <string_view>

namespace tome {

// text when it takes at most columns columns; else as many of its first characters as fit
// in columns - 1 columns, then "…". Never half a character or a mark without its character.
std::string CutToColumns(std::string_view text, int columns);

} // namespace tome
