// The info box: the document's info lines in a framed box that leaves no trace.
#include "dialogs/info_box.h"

#include "dialogs/lines_box.h"

namespace tome {

void InfoBox(Page& page) {
    const BoxColours colours = LinesBoxColours(page.Screen);
    // Centred left to right on a screen wider than 80 columns; after a new screen size the
    // rows under the box show the same lines.
    ShowUntilKey(page, [&] {
        const int shift = CentringShift(page.Screen);
        OpenLinesBox(page, 8 + shift, 6, 72 + shift, 20, colours);
        std::uint8_t count = InfoCount(page.Image);
        for (std::size_t i = 1; i <= count; ++i)
            CentreColours(page.Screen, 10 + shift, 70 + shift, static_cast<int>(7 + i),
                          colours.Foreground, colours.Background, InfoLine(page.Image, i));
    });
}

} // namespace tome
