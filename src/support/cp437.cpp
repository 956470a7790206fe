#include "support/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace tome {

namespace {

constexpr char32_t Glyphs[256] = {
    // 0x00 - 0x1F: the PC's glyphs for the control codes
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20 - 0x7F: ASCII, with 0x7F as the house
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80 - 0xFF
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

// The codes by their glyphs, for the way back from Unicode: the control codes' glyphs and the
// upper half (printable ASCII maps to itself), ordered by glyph, the lowest code first where two
// codes share one.
struct GlyphCode {
    char32_t Glyph;
    std::uint8_t Code;
};
constexpr std::size_t MappedCodes = 255 - (0x7F - 0x20);
constexpr std::array<GlyphCode, MappedCodes> SortedGlyphs() {
    std::array<GlyphCode, MappedCodes> table{};
    std::size_t n = 0;
    for (int c = 1; c < 256; ++c)
        if (c < 0x20 || c >= 0x7F)
            table[n++] = {Glyphs[c], static_cast<std::uint8_t>(c)};
    // Insertion sort, stable, so the lowest code stays first among equal glyphs.
    for (std::size_t i = 1; i < n; ++i)
        for (std::size_t k = i; k > 0 && table[k].Glyph < table[k - 1].Glyph; --k) {
            GlyphCode t = table[k];
            table[k] = table[k - 1];
            table[k - 1] = t;
        }
    return table;
}
constexpr std::array<GlyphCode, MappedCodes> ByGlyph = SortedGlyphs();

} // namespace

char32_t Cp437ToUnicode(std::uint8_t c) {
    return Glyphs[c];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t u) {
    if (u < 0x80)
        return static_cast<std::uint8_t>(u);
    // Common look-alikes that are not the table's own code points.
    if (u == U'β')
        return 0xE1;
    if (u == U'\u2126') // ohm sign
        return 0xEA;
    if (u == U'∅')
        return 0xED;
    if (u == U'∈')
        return 0xEE;
    const auto* found =
        std::lower_bound(std::begin(ByGlyph), std::end(ByGlyph), u,
                         [](const GlyphCode& entry, char32_t code) { return entry.Glyph < code; });
    if (found != std::end(ByGlyph) && found->Glyph == u)
        return found->Code;
    return std::nullopt;
}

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
        auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80)
            out += ch;
        else
            AppendUtf8(out, Cp437ToUnicode(c));
    }
    return out;
}

} // namespace tome
