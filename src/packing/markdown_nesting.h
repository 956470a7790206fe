// The nesting cmark-gfm sees, bounded before it parses: it walks the open quotes and list items
// for every line and for every node it adds, so a deep nest with many lines under it would
// cost their product.
#pragma once

#include "packing/markdown_walk.h"

#include <cstddef>
#include <string>

namespace tome::markdown {

// Quotes and list items open at once, at most: one more than the walk lays out, so that the
// deepest level it shows still tells its items apart.
constexpr std::size_t MaxOpenContainers = MaxBlockDepth + 1;

struct NestingBounds {
    std::size_t Steps = 0;       // bytes looked at
    std::size_t ParserSteps = 0; // the most cmark-gfm's walks of open containers take
    std::size_t CutLines = 0;    // lines whose markers past the limit were taken out
};

// Takes out, on each line whose quote and list markers would open more than
// MaxOpenContainers, the markers past the limit (the line's last list marker kept, so its item
// stays one), so that what follows them is laid out at the last level and no text is lost.
// Text within the limit is left as it is, not copied.
NestingBounds BoundNesting(std::string& text);

} // namespace tome::markdown
