#include "support/char_width.h"

#include "support/text_encoding.h"

#include <utf8proc.h>

namespace tome {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsControl(char32_t u) {
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

// Marks that change the order a terminal may show text in: the reader shows stored order.
bool IsBidiControl(char32_t u) {
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

// The character at byte at, U+FFFD for a byte that is no UTF-8; length in bytes.
char32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
    char32_t code = 0;
    length = DecodeUtf8(text, at, code);
    if (length == 0) {
        length = 1;
        return Replacement;
    }
    return code;
}

} // namespace

int CharWidth(char32_t u) {
    if (u > 0x10FFFF)
        return 1;
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(u));
}

bool StaysWithCharacterBefore(char32_t u) {
    return !IsControl(u) && (CharWidth(u) == 0 || IsBidiControl(u));
}

TextCluster NextCluster(std::string_view text, std::size_t at) {
    TextCluster cluster;
    std::size_t length = 0;
    while (at < text.size()) {
        char32_t u = Decode(text, at, length);
        if (!IsBidiControl(u))
            break;
        at += length;
    }
    cluster.Begin = cluster.End = at;
    if (at >= text.size())
        return cluster;
    char32_t base = Decode(text, at, length);
    cluster.End = at + length;
    if (IsControl(base))
        base = Replacement;
    int width = CharWidth(base);
    if (width == 0) {
        // A mark that begins the text stands on a blank; the loop below keeps it.
        cluster.Points[cluster.PointCount++] = U' ';
        cluster.End = at;
        width = 1;
    } else {
        cluster.Points[cluster.PointCount++] = base;
    }
    cluster.Width = width;
    while (cluster.End < text.size()) {
        char32_t u = Decode(text, cluster.End, length);
        if (!StaysWithCharacterBefore(u))
            break;
        if (!IsBidiControl(u) && cluster.PointCount < std::size(cluster.Points))
            cluster.Points[cluster.PointCount++] = u;
        cluster.End += length;
    }
    return cluster;
}

int TextColumns(std::string_view text) {
    int columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        TextCluster cluster = NextCluster(text, at);
        columns += cluster.Width;
        at = cluster.End;
        if (cluster.PointCount == 0)
            break;
    }
    return columns;
}

} // namespace tome
