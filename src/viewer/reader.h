// The reader's whole state, made of each layer's record: the page, the contents menu, the
// search and the output commands.
#pragma once

#include "dialogs/contents_menu.h"
#include "output/output_state.h"
#include "page/page.h"
#include "search/search.h"

#include <string>

namespace tome {

class DocumentWatch;

struct Reader : Page {
    MenuState Menu;
    SearchState Search;
    OutputState Output;
    // The lines the last F, T or P command chose. A repeat search goes on in them, so a range
    // chosen for output is the one a later R searches.
    LineRange ChosenLines;
    // What brings new versions of the document while it is shown (none: it never changes),
    // and the fault of the last version that could not be shown, on the bottom row until the
    // next good one.
    DocumentWatch* Watch = nullptr;
    std::string FollowFault;
    // End was the last key while the text still arrives: the last page follows it as it grows.
    bool EndFollowed = false;
};

} // namespace tome
