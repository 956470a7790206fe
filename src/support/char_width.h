// How many terminal columns a character and a text take: one table, utf8proc's, for the
// screen's layout, the cursor and every column count.
#pragma once

#include <cstddef>
#include <string_view>

namespace tome {

// Columns of u by East Asian width: 2 for a wide character (CJK, most emoji), 0 for a mark or
// joiner that stays with the character before it, else 1. Controls count 0 here.
int CharWidth(char32_t u);

// Whether u stays with the character before it: a combining mark or joiner (no control), or a
// bidirectional control, which shows nothing.
bool StaysWithCharacterBefore(char32_t u);

// Combining marks and joiners kept with one character; further ones are dropped.
constexpr std::size_t MaxClusterMarks = 7;

// One character of a UTF-8 text as the screen shows it: bytes Begin..End of the text, its
// base character and the marks that stay with it, taking Width columns (1 or 2). A control
// or a byte that is no UTF-8 shows as U+FFFD; a mark with no character before it stands on a
// blank; bidirectional controls show nothing (right-to-left text shows in stored order).
struct TextCluster {
    std::size_t Begin = 0, End = 0;
    char32_t Points[1 + MaxClusterMarks] = {};
    std::size_t PointCount = 0; // 0 when the text held nothing more to show
    int Width = 0;
};

// The cluster that starts at byte at of text (or after the bidirectional controls there).
TextCluster NextCluster(std::string_view text, std::size_t at);

// Columns that text takes on the screen, cluster by cluster as the screen writes it.
int TextColumns(std::string_view text);

} // namespace tome
