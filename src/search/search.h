// Find and repeat find.
#pragma once

#include "page/page.h"
#include "support/fixed_string.h"
#include "support/search_fold.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tome {

// The search's record: the text as typed, its case-folded key, the scope, the last match. A
// wide document's text is UTF-8 and its key folded by FoldForSearch.
struct SearchState {
    FixedString<80> SearchText;
    FixedString<80> SearchKey;
    std::string WideSearchText;
    FoldedText WideKey;
    bool GlobalSearch = true;
    std::uint32_t FoundLine = 0; // 0 until a search has matched
};

// The F command (repeat false): asks for the text and the scope, which sets `range`, and
// shows the first match in it. The R command (repeat true): goes on in `range` after the
// last match, asking nothing; the range may have been chosen since by an output command.
void SearchDocument(Page& page, SearchState& search, LineRange& range, bool repeat);
// Position (from 1) of the leftmost occurrence of key in text, 0 when there is none.
int FindText(std::string_view key, std::string_view text);

} // namespace tome
