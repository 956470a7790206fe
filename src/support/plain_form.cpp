// The plain forms of the characters that code page 437 lacks; utf8proc supplies the Unicode
// data (decompositions, categories), the table here only the customary typographic substitutes.
#include "support/plain_form.h"

#include "support/cp437.h"
#include "support/nfc.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utf8proc.h>

namespace tome {

namespace {

struct Substitute {
    char32_t Code;
    std::string_view Plain; // code page 437 bytes; empty: the character is dropped
};

// Ordered by code for the binary search.
constexpr Substitute Substitutes[] = {
    {0x00A9, "(c)"},  // copyright sign
    {0x00AD, ""},     // soft hyphen
    {0x00AE, "(R)"},  // registered sign
    {0x00B4, "'"},    // acute accent
    {0x00D0, "D"},    // capital eth
    {0x00D7, "x"},    // multiplication sign
    {0x00D8, "O"},    // O with stroke
    {0x00DE, "Th"},   // capital thorn
    {0x00F0, "d"},    // small eth
    {0x00F8, "o"},    // o with stroke
    {0x00FE, "th"},   // small thorn
    {0x0110, "D"},    // D with stroke
    {0x0111, "d"},    // d with stroke
    {0x0126, "H"},    // H with stroke
    {0x0127, "h"},    // h with stroke
    {0x0131, "i"},    // dotless i
    {0x0141, "L"},    // L with stroke
    {0x0142, "l"},    // l with stroke
    {0x0152, "OE"},   // ligature OE
    {0x0153, "oe"},   // ligature oe
    {0x0166, "T"},    // T with stroke
    {0x0167, "t"},    // t with stroke
    {0x018F, "E"},    // capital schwa
    {0x0259, "e"},    // small schwa
    {0x02B9, "'"},    // modifier prime
    {0x02BA, "\""},   // modifier double prime
    {0x02BC, "'"},    // modifier apostrophe
    {0x02C2, "<"},    // modifier left arrowhead
    {0x02C3, ">"},    // modifier right arrowhead
    {0x02C4, "^"},    // modifier up arrowhead
    {0x02C5, "v"},    // modifier down arrowhead
    {0x2007, "\xFF"}, // figure space, which does not break
    {0x2010, "-"},    // hyphen
    {0x2011, "-"},    // non-breaking hyphen
    {0x2012, "-"},    // figure dash
    {0x2013, "-"},    // en dash
    {0x2014, "-"},    // em dash
    {0x2015, "-"},    // horizontal bar
    {0x2018, "'"},    // left single quote
    {0x2019, "'"},    // right single quote
    {0x201A, "'"},    // low single quote
    {0x201B, "'"},    // reversed single quote
    {0x201C, "\""},   // left double quote
    {0x201D, "\""},   // right double quote
    {0x201E, "\""},   // low double quote
    {0x201F, "\""},   // reversed double quote
    {0x2023, "\xF9"}, // triangular bullet
    {0x2026, "..."},  // ellipsis
    {0x202F, "\xFF"}, // narrow no-break space
    {0x2032, "'"},    // prime
    {0x2033, "\""},   // double prime
    {0x2035, "'"},    // reversed prime
    {0x2036, "\""},   // reversed double prime
    {0x2039, "'"},    // single left angle quote
    {0x203A, "'"},    // single right angle quote
    {0x2043, "\xF9"}, // hyphen bullet
    {0x2044, "/"},    // fraction slash, so that 3/4 and the other fractions are plain
    {0x20AC, "EUR"},  // euro sign
    {0x2122, "(TM)"}, // trade mark sign
    {0x21D0, "<="},   // leftwards double arrow
    {0x21D2, "=>"},   // rightwards double arrow
    {0x21D4, "<=>"},  // left right double arrow
    {0x2212, "-"},    // minus sign
    {0x24B8, "(C)"},  // circled C
    {0x25E6, "\xF9"}, // white bullet
    {0x2713, "\xFB"}, // check mark as the square root sign, the PC's own tick
    {0x2714, "\xFB"}, // heavy check mark
    {0x2717, "x"},    // ballot x
    {0x2718, "x"},    // heavy ballot x
    {0x276E, "<"},    // heavy left angle ornament
    {0x276F, ">"},    // heavy right angle ornament
    {0x2794, "\x1A"}, // heavy wide-headed right arrow: the PC's right arrow
    {0x279C, "\x1A"}, // heavy round-tipped right arrow
    {0x279D, "\x1A"}, // triangle-headed right arrow
    {0x279E, "\x1A"}, // heavy triangle-headed right arrow
    {0x27A1, "\x1A"}, // black right arrow
    {0x27F5, "\x1B"}, // long left arrow: the PC's left arrow
    {0x27F6, "\x1A"}, // long right arrow
    {0x27F7, "\x1D"}, // long left right arrow: the PC's left right arrow
    {0x2B05, "\x1B"}, // black left arrow
    {0x2B06, "\x18"}, // black up arrow: the PC's up arrow
    {0x2B07, "\x19"}, // black down arrow: the PC's down arrow
    {0x2B0C, "\x1D"}, // black left right arrow
    {0x2E3A, "-"},    // two-em dash
    {0xFFFD, "?"},    // replacement character, which stands for an unknown one
};

constexpr bool Ordered() {
    for (std::size_t i = 1; i < std::size(Substitutes); ++i)
        if (Substitutes[i - 1].Code >= Substitutes[i].Code)
            return false;
    return true;
}
static_assert(Ordered(), "the substitutes are ordered by code");

// The plain form the table gives code, if it has one.
std::optional<std::string_view> TableForm(char32_t code) {
    auto found = std::lower_bound(std::begin(Substitutes), std::end(Substitutes), code,
                                  [](const Substitute& s, char32_t c) { return s.Code < c; });
    if (found != std::end(Substitutes) && found->Code == code)
        return found->Plain;
    return std::nullopt;
}

// Characters that take no room and carry no text: zero-width space, joiners, marks of
// direction, word joiner, the variation selectors (the emoji look asked of a black right
// arrow) and the zero-width no-break space (a byte-order mark inside a text).
bool ZeroWidth(char32_t code) {
    return (code >= 0x200B && code <= 0x200F) || code == 0x2060 ||
           (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF;
}

// Every character of the UTF-8 text in code page 437, as its bytes or its form in the table
// (the fraction slash of 3/4); nothing if one has neither.
std::optional<std::string> InCodePage(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        utf8proc_int32_t code = 0;
        utf8proc_ssize_t length =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                             static_cast<utf8proc_ssize_t>(utf8.size() - i), &code);
        if (length <= 0)
            return std::nullopt;
        i += static_cast<std::size_t>(length);
        if (std::optional<std::uint8_t> mapped = UnicodeToCp437(static_cast<char32_t>(code)))
            out += static_cast<char>(*mapped);
        else if (std::optional<std::string_view> plain = TableForm(static_cast<char32_t>(code)))
            out += *plain;
        else
            return std::nullopt;
    }
    return out;
}

bool IsLetter(char32_t code) {
    utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(code));
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL ||
           category == UTF8PROC_CATEGORY_LT;
}

bool AsciiLetters(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

} // namespace

std::optional<std::string> PlainForm(char32_t code) {
    if (std::optional<std::string_view> plain = TableForm(code))
        return std::string(*plain);
    if (ZeroWidth(code))
        return std::string();
    std::string utf8 = Utf8Of(code);
    // A Latin letter with marks the code page lacks: its base letter.
    if (IsLetter(code)) {
        std::optional<std::string> base = MappedUtf8(utf8, UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
        if (base && *base != utf8 && AsciiLetters(*base))
            return base;
    }
    // A compatibility form (ligature, thin space, full-width letter, one dot leader).
    std::optional<std::string> compatible = MappedUtf8(utf8, UTF8PROC_COMPOSE | UTF8PROC_COMPAT);
    if (compatible && !compatible->empty() && *compatible != utf8)
        return InCodePage(*compatible);
    return std::nullopt;
}

} // namespace tome
