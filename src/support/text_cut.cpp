// Cutting text to columns, cluster by cluster as the screen writes it.
#include "support/text_cut.h"

#include "support/char_width.h"

namespace tome {

std::string CutToColumns(std::string_view text, int columns) {
    if (columns <= 0)
        return {};
    if (TextColumns(text) <= columns)
        return std::string(text);
    int used = 0;
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        TextCluster cluster = NextCluster(text, at);
        if (cluster.PointCount == 0 || used + cluster.Width > columns - 1)
            break;
        used += cluster.Width;
        at = end = cluster.End;
    }
    std::string cut(text.substr(0, end));
    cut += "\u2026";
    return cut;
}

} // namespace tome
