// The info box: the document's info lines in a framed box that leaves no trace.
#include "dialogs/info_box.h"

#include "page/schemes.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"

namespace tome {

void InfoBox(Reader& reader) {
    ScreenState& screen = reader.screen;
    bool colour = ColourScreen(screen);
    std::uint8_t foreground = colour ? 15 : 7;
    std::uint8_t background = colour ? 1 : 0;

    // Centred left to right on a screen wider than 80 columns.
    auto open = [&] {
        const int shift = CentringShift(screen);
        OpenBox(screen, reader.boxes, 8 + shift, 6, 72 + shift, 20, foreground, background, 1);
        screen.CurrentAttr = MakeAttr(foreground, background);
        std::uint8_t count = InfoCount(reader.image);
        for (std::size_t i = 1; i <= count; ++i)
            CentreColours(screen, 10 + shift, 70 + shift, static_cast<int>(7 + i), foreground,
                          background, InfoLine(reader.image, i));
    };
    open();
    // Any key closes the box, an extended one too. A new screen size is no key: the box is
    // opened again over the page drawn anew (the rows under it show the same lines).
    while (GetKey(screen) == ResizeKey) {
        CloseBox(screen, reader.boxes);
        open();
    }
    CloseBox(screen, reader.boxes);
    ResetCurrentAttr(reader);
}

} // namespace tome
