// The page's view of the shown document, classic or wide.
#include "page/page.h"

#include <algorithm>

namespace tome {

LineRange SectionRange(const Page& page, std::uint32_t firstShownLine) {
    if (!IsWide(page)) {
        auto shown = static_cast<std::uint16_t>(firstShownLine);
        return {SectionFirstLine(page.Image, shown), SectionLastLine(page.Image, shown)};
    }
    const std::vector<std::uint32_t>& starts = page.Wide->Fields.Sections;
    if (starts.empty())
        return {1, LineCount(page)};
    // The last section starting at or before the line, or the first one.
    auto after = std::upper_bound(starts.begin(), starts.end(), firstShownLine);
    auto at = after == starts.begin() ? starts.begin() : after - 1;
    auto next = at + 1;
    return {*at, next == starts.end() ? LineCount(page) : *next - 1};
}

} // namespace tome
