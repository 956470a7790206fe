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

void OpenLinesBox(Page& page, int left, int top, int right, int bottom, BoxColours colours) {
    OpenBox(page.Screen, page.Boxes, left, top, right, bottom, colours.Foreground,
            colours.Background, 1);
    page.Screen.CurrentAttr = MakeAttr(colours.Foreground, colours.Background);
}

void ShowUntilKey(Page& page, const std::function<void()>& open) {
    ShowUntilOtherKey(page, open, [](Key) { return false; });
}

void ShowUntilOtherKey(Page& page, const std::function<void()>& open,
                       const std::function<bool(Key)>& takes) {
    open();
    for (;;) {
        Key key = GetKey(page.Screen);
        if (key == ResizeKey) {
            // The page is drawn again for the new size under the box: what it covered is stale.
            DropBox(page.Screen, page.Boxes);
            open();
        } else if (key == EndKey || !takes(key)) { // any other key closes, EndKey too
            break;
        }
    }
    CloseBox(page.Screen, page.Boxes);
    ResetCurrentAttr(page);
}

} // namespace tome
