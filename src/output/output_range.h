// The range question both output commands ask: whole document, section or screen.
#pragma once

#include "page/page.h"

#include <cstdint>
#include <string_view>

namespace tome {

constexpr std::string_view RangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

// Asks which lines to output and sets range; false on Esc, range then as it was.
[[nodiscard]] bool ChooseRange(Page& page, LineRange& range);

// Sets range for an accepted choice: W (whole), S (section; W without sections) or C
// (screen).
void SetOutputRange(const Page& page, LineRange& range, std::uint8_t choice);

// Line n as both output commands send it: MarginText in front of the expanded line with its
// style codes, cut to 255 characters.
LineBuffer ExpandOutputLine(const Page& page, std::uint16_t n);

} // namespace tome
