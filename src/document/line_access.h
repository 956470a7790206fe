// Looking up, expanding and bounding document lines; menu label normalisation.
#pragma once

#include "document/document_image.h"
#include "support/fixed_string.h"

#include <cstdint>

namespace tome {

using LineBuffer = FixedString<LineCapacity>;

// Sets result to line n's text: tabs as eight blanks, phrases written out, style codes kept
// when keepStyles is on, dropped otherwise; tildes always kept. A line number above the line
// count gives the empty string. Appending stops at 255 characters.
void ExpandLine(const DocumentImage& image, std::uint16_t n, LineBuffer& result, bool keepStyles);

// First and last line of the section that holds firstShownLine; lines before the first
// section count with section 1, and with no sections the range is the whole document.
std::uint16_t SectionFirstLine(const DocumentImage& image, std::uint16_t firstShownLine);
std::uint16_t SectionLastLine(const DocumentImage& image, std::uint16_t firstShownLine);

// Drops trailing blanks (byte 32 only).
template <std::size_t N> void TrimRight(FixedString<N>& text) {
    while (!text.Empty() && text[text.Size() - 1] == ' ')
        text.Truncate(text.Size() - 1);
}

} // namespace tome
