// A framed box of lines that any key closes: the info box and the help box.
#pragma once

#include "page/page.h"

#include <cstdint>
#include <functional>

namespace tome {

struct BoxColours {
    std::uint8_t Foreground, Background;
};
// Bright white on blue, or white on black on a mono screen.
BoxColours LinesBoxColours(const ScreenState& screen);

// Opens a single-framed box from (left, top) to (right, bottom) and makes its colours the
// current ones for the lines written into it.
void OpenLinesBox(Page& page, int left, int top, int right, int bottom, BoxColours colours);

// Calls open to open the box and write its lines, waits for any key (an extended one too),
// then closes the box and restores the page's colours. A new screen size is no key: the box
// is closed and opened again over the page drawn anew.
void ShowUntilKey(Page& page, const std::function<void()>& open);

// ShowUntilKey, but a key that takes(key) uses (to scroll the box, say) keeps it open too.
void ShowUntilOtherKey(Page& page, const std::function<void()>& open,
                       const std::function<bool(Key)>& takes);

} // namespace tome
