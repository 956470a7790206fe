// The info box: the document's info lines in a framed box that leaves no trace.
#include "dialogs/info_box.h"

#include "dialogs/lines_box.h"

namespace tome {

void InfoBox(Reader& reader) {
    const BoxColours colours = LinesBoxColours(reader.screen);
    // Centred left to right on a screen wider than 80 columns; after a new screen size the
    // rows under the box show the same lines.
    ShowUntilKey(reader, [&] {
        const int shift = CentringShift(reader.screen);
        OpenLinesBox(reader, 8 + shift, 6, 72 + shift, 20, colours);
        std::uint8_t count = InfoCount(reader.image);
        for (std::size_t i = 1; i <= count; ++i)
            CentreColours(reader.screen, 10 + shift, 70 + shift, static_cast<int>(7 + i),
                          colours.foreground, colours.background, InfoLine(reader.image, i));
    });
}

} // namespace tome
