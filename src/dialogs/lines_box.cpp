// A framed box of lines that any key closes.
#include "dialogs/lines_box.h"

#include "page/schemes.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"

namespace tome {

BoxColours LinesBoxColours(const ScreenState& screen) {
    bool colour = ColourScreen(screen);
    return {static_cast<std::uint8_t>(colour ? 15 : 7), static_cast<std::uint8_t>(colour ? 1 : 0)};
}

void OpenLinesBox(Reader& reader, int left, int top, int right, int bottom, BoxColours colours) {
    OpenBox(reader.screen, reader.boxes, left, top, right, bottom, colours.foreground,
            colours.background, 1);
    reader.screen.CurrentAttr = MakeAttr(colours.foreground, colours.background);
}

void ShowUntilKey(Reader& reader, const std::function<void()>& open) {
    open();
    while (GetKey(reader.screen) == ResizeKey) {
        // The page is drawn again for the new size under the box: what it covered is stale.
        DropBox(reader.screen, reader.boxes);
        open();
    }
    CloseBox(reader.screen, reader.boxes);
    ResetCurrentAttr(reader);
}

} // namespace tome
