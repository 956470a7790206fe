// The 19 colour schemes and the colours the page is drawn in.
#pragma once

#include "page/page.h"

#include <cstdint>

namespace tome {

constexpr std::uint8_t LastScheme = 18;

struct SchemeColours {
    std::uint8_t Text, Style, Bar;
};
// The colours of scheme n; any n above 18 gives scheme 18's.
SchemeColours SchemeColoursOf(std::uint8_t n);

void ApplyScheme(Page& page, std::uint8_t n);
// PromptColour from the header's SchemeNumber (colour screens only).
void SetPromptColour(Page& page);
void ResetCurrentAttr(Page& page);

} // namespace tome
