// The range question both output commands ask: whole document, section or screen.
#pragma once

#include "page/reader.h"

#include <cstdint>
#include <string_view>

namespace tome {

constexpr std::string_view RangeQuestion =
    " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

// Asks which lines to output and sets LineRange; false on Esc, LineRange then as it was.
[[nodiscard]] bool ChooseRange(Reader& reader);

// Sets LineRange for an accepted choice: W (whole), S (section; W without sections) or C
// (screen).
void SetOutputRange(Reader& reader, std::uint8_t choice);

// Fills LineBuf with line n as both output commands send it: MarginText in front of the
// expanded line with its style codes, cut to 255 characters.
void ExpandOutputLine(Reader& reader, std::uint16_t n);

} // namespace tome
