// Scheme colours: text, style and bar attribute of each scheme number.
#include "page/schemes.h"

namespace tome {

namespace {

// The row's index is the scheme number and its values follow SchemeColours' order. Rows left out
// would compile and become zeros, black on black.
constexpr SchemeColours Schemes[LastScheme + 1] = {
    {0x07, 0x0E, 0x70}, {0x07, 0x0C, 0x80}, {0x07, 0x0C, 0x40}, {0x07, 0x0E, 0x80},
    {0x07, 0x0F, 0x1E}, {0x0F, 0x0E, 0x4F}, {0x02, 0x03, 0x80}, {0x0E, 0x0F, 0x1F},
    {0x03, 0x0F, 0x90}, {0x03, 0x0F, 0x30}, {0x1F, 0x1E, 0x90}, {0x1F, 0x1E, 0x70},
    {0x1F, 0x1E, 0x30}, {0x1E, 0x1F, 0x70}, {0x1A, 0x1F, 0x90}, {0x9F, 0x9E, 0x70},
    {0x5E, 0x5F, 0x40}, {0x8F, 0x8E, 0x70}, {0x6E, 0x6F, 0x40},
};

} // namespace

SchemeColours SchemeColoursOf(std::uint8_t n) {
    return Schemes[n > LastScheme ? LastScheme : n];
}

// Leaves PromptColour and the screen's CurrentAttr as they were; SetPromptColour and
// ResetCurrentAttr set those.
void ApplyScheme(Page& page, std::uint8_t n) {
    SchemeColours colours = SchemeColoursOf(n);
    page.View.TextColour = colours.Text;
    page.View.StyleColour = colours.Style;
    page.View.BarColour = colours.Bar;
}

void SetPromptColour(Page& page) {
    std::uint8_t scheme = PageScheme(page);
    // These two schemes have bars 0x1E and 0x1F, on the same background as the usual prompt 0x1F;
    // 0x0F keeps the prompt distinct.
    page.View.PromptColour = (scheme == 4 || scheme == 7) ? 0x0F : 0x1F;
}

void ResetCurrentAttr(Page& page) {
    page.Screen.CurrentAttr = page.View.TextColour;
}

} // namespace tome
