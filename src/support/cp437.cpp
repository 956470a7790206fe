#include "support/cp437.h"

#include <array>
#include <cstddef>

namespace tome {

namespace {

// The way back from Unicode: each block of 256 code points up to the last one with a glyph
// has a table of the codes (0 for none) where it holds a glyph, the lowest code where two
// codes share one; the control codes' glyphs and the upper half are entered (printable ASCII
// maps to itself), and the look-alikes besides.
constexpr char32_t ReverseEnd = 0x2700;
constexpr std::size_t ReverseBlocks = ReverseEnd >> 8;

struct LookAlike {
    char32_t Glyph;
    std::uint8_t Code;
};
// Common look-alikes that are not the table's own code points.
constexpr LookAlike LookAlikes[] = {
    {U'β', 0xE1},
    {U'\u2126', 0xEA}, // ohm sign
    {U'∅', 0xED},
    {U'∈', 0xEE},
};

constexpr bool Mapped(int c) {
    return c >= 1 && (c < 0x20 || c >= 0x7F);
}

constexpr std::array<bool, ReverseBlocks> UsedBlocks() {
    std::array<bool, ReverseBlocks> used{};
    for (int c = 1; c < 256; ++c)
        if (Mapped(c) && Cp437Glyphs[static_cast<std::size_t>(c)] >= 0x80)
            used[Cp437Glyphs[static_cast<std::size_t>(c)] >> 8] = true;
    for (const LookAlike& alike : LookAlikes)
        used[alike.Glyph >> 8] = true;
    return used;
}

constexpr std::size_t UsedBlockCount() {
    std::size_t n = 0;
    for (bool used : UsedBlocks())
        n += used ? 1 : 0;
    return n;
}

struct ReverseTable {
    std::array<std::uint8_t, ReverseBlocks> BlockOf{}; // 1 + the block's table, 0 for none
    std::array<std::array<std::uint8_t, 256>, UsedBlockCount()> Codes{};
};

constexpr ReverseTable MakeReverseTable() {
    ReverseTable table;
    std::array<bool, ReverseBlocks> used = UsedBlocks();
    std::uint8_t next = 0;
    for (std::size_t block = 0; block < ReverseBlocks; ++block)
        if (used[block])
            table.BlockOf[block] = ++next;
    auto enter = [&](char32_t glyph, std::uint8_t code) {
        std::uint8_t& slot = table.Codes[table.BlockOf[glyph >> 8] - 1u][glyph & 0xFF];
        if (slot == 0)
            slot = code;
    };
    for (const LookAlike& alike : LookAlikes)
        enter(alike.Glyph, alike.Code);
    for (int c = 1; c < 256; ++c)
        if (Mapped(c) && Cp437Glyphs[static_cast<std::size_t>(c)] >= 0x80)
            enter(Cp437Glyphs[static_cast<std::size_t>(c)], static_cast<std::uint8_t>(c));
    return table;
}
constexpr ReverseTable Reverse = MakeReverseTable();

constexpr bool GlyphsBeforeEnd() {
    for (char32_t glyph : Cp437Glyphs)
        if (glyph >= ReverseEnd)
            return false;
    return true;
}
static_assert(GlyphsBeforeEnd(), "every glyph lies in a block of the way back");

} // namespace

std::optional<std::uint8_t> UnicodeToCp437(char32_t u) {
    if (u < 0x80)
        return static_cast<std::uint8_t>(u);
    if (u >= ReverseEnd)
        return std::nullopt;
    std::uint8_t block = Reverse.BlockOf[u >> 8];
    if (block == 0)
        return std::nullopt;
    std::uint8_t code = Reverse.Codes[block - 1u][u & 0xFF];
    if (code == 0)
        return std::nullopt;
    return code;
}

// The first byte carries the length mark and the top bits, and each further byte carries six bits
// under 0x80. For example U+2550 takes the three-byte branch and gives E2 95 90.
void AppendUtf8(std::string& out, char32_t u) {
    auto put = [&](char32_t b) { out += static_cast<char>(b); };
    if (u < 0x80) {
        put(u);
    } else if (u < 0x800) {
        put(0xC0 | (u >> 6));
        put(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        put(0xE0 | (u >> 12));
        put(0x80 | ((u >> 6) & 0x3F));
        put(0x80 | (u & 0x3F));
    } else {
        put(0xF0 | (u >> 18));
        put(0x80 | ((u >> 12) & 0x3F));
        put(0x80 | ((u >> 6) & 0x3F));
        put(0x80 | (u & 0x3F));
    }
}

std::string Utf8Of(char32_t u) {
    std::string bytes;
    AppendUtf8(bytes, u);
    return bytes;
}

std::string Utf8FromCp437(std::string_view text) {
    std::string out;
    for (char ch : text) {
        // Where char is signed, a byte such as 0x82 would be negative and pass the ASCII test
        // below; the cast prevents that.
        auto c = static_cast<std::uint8_t>(ch);
        // Control codes are copied unchanged, so a line feed stays a line feed instead of turning
        // into its glyph.
        if (c < 0x80)
            out += ch;
        else
            AppendUtf8(out, Cp437ToUnicode(c));
    }
    return out;
}

} // namespace tome
