// Find and repeat find.
#pragma once

#include "page/reader.h"

#include <cstdint>
#include <string_view>

namespace tome {

// The F command, or the R command while RepeatSearch is on.
void SearchDocument(Reader& reader);
// Position (from 1) of the leftmost occurrence of key in text, 0 when there is none.
int FindText(std::string_view key, std::string_view text);

} // namespace tome
