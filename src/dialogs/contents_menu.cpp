// Placeholder until the contents menu is built: shows the page as it is.
#include "dialogs/contents_menu.h"

#include "viewer/page_drawing.h"

namespace tome {

void ContentsMenu(Reader& reader) {
    reader.dialogs.Cancelled = 27;
    DrawTopBar(reader);
    RedrawText(reader);
}

} // namespace tome
