// Placeholder until search is built.
#include "search/search.h"

namespace tome {

void SearchDocument(Reader&) {}

int FindText(std::string_view key, std::string_view text) {
    if (key.empty())
        return 0;
    std::size_t p = text.find(key);
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

} // namespace tome
