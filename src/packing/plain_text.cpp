// A plain text's line decoded byte by byte, as less -R shows it, into tome's own marks.
#include "packing/plain_text.h"

#include "support/char_width.h"
#include "support/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tome {

namespace {

constexpr unsigned char Escape = 0x1B;
constexpr unsigned char Backspace = 0x08;

// Windows-1252 from 0x80 to 0x9F; 0 where it defines nothing.
constexpr std::array<char16_t, 32> Windows1252C1 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The styles whose marks are open in the output so far. Reverse has no member here because it is
// folded into bold.
struct Shown {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

// Bold and reverse share one mark, so ending one while the other is set keeps the text bold: after
// 1;7 a 22 clears Bold, but Reverse still asks for {b}.
Shown Wanted(const TextStyles& styles) {
    return {styles.Bold || styles.Reverse, styles.Italic, styles.Underline};
}

// Each char is widened by itself, so only ASCII may be passed; UTF-8 bytes would not be joined
// into characters.
void Append(std::u32string& out, std::string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

// The marks that take what shows from shown to wanted.
void ShowStyles(std::u32string& out, Shown& shown, Shown wanted) {
    // Each style is opened and closed on its own, so marks need not nest: going from bold and
    // italic to plain writes {/b}{/i}.
    if (shown.Bold != wanted.Bold)
        Append(out, wanted.Bold ? "{b}" : "{/b}");
    if (shown.Italic != wanted.Italic)
        Append(out, wanted.Italic ? "{i}" : "{/i}");
    if (shown.Underline != wanted.Underline)
        Append(out, wanted.Underline ? "{u}" : "{/u}");
    shown = wanted;
}

// The numbers of an SGR sequence's parameters applied to styles; a colour has no style of
// its own and is dropped, with the numbers that give it.
void ApplySgr(std::string_view parameters, TextStyles& styles) {
    std::array<unsigned, 32> codes{};
    std::size_t count = 0;
    // The test is <= so that an empty parameter still counts as a code 0: ESC[m resets the styles,
    // and "1;" reads as 1, then 0. Codes past the 32nd are ignored.
    for (std::size_t at = 0; at <= parameters.size() && count < codes.size();) {
        std::size_t end = std::min(parameters.find(';', at), parameters.size());
        // A parameter of sub-parameters (4:3, 38:2::1:2:3) counts by its first.
        std::string_view parameter = parameters.substr(at, end - at);
        unsigned value = 0;
        for (char c : parameter.substr(0, parameter.find(':'))) {
            // The limit stops digits being added once value reaches 1000, so it never exceeds 9999
            // and cannot overflow.
            if (c >= '0' && c <= '9' && value < 1000)
                value = value * 10 + static_cast<unsigned>(c - '0');
        }
        // 4:0 turns underlining off although its first number is 4, so it is turned into 24; 4:3
        // stays 4 and underlines.
        const bool underlineOff = value == 4 && parameter.starts_with("4:0");
        codes[count++] = underlineOff ? 24 : value;
        at = end + 1;
    }
    // Codes act in order, each on the result of the one before: 1;0;4 leaves only underline set.
    for (std::size_t k = 0; k < count; ++k) {
        switch (codes[k]) {
        case 0:
            styles = {};
            break;
        case 1:
            styles.Bold = true;
            break;
        case 3:
            styles.Italic = true;
            break;
        case 4:
        case 21:
            styles.Underline = true;
            break;
        case 7:
            styles.Reverse = true;
            break;
        case 22:
            styles.Bold = false;
            break;
        case 23:
            styles.Italic = false;
            break;
        case 24:
            styles.Underline = false;
            break;
        case 27:
            styles.Reverse = false;
            break;
        // The colour's numbers must not be read as styles: in 38;5;1 the 1 would set bold. k moves
        // onto the last of them and the loop steps past it; if the list is cut short, k passes
        // count and the loop ends.
        case 38:
        case 48:
        case 58:
            // 38;5;N or 38;2;R;G;B
            if (k + 1 < count)
                k += codes[k + 1] == 5 ? 2u : codes[k + 1] == 2 ? 4u : 1u;
            break;
        default:
            break; // faint, blinking, colours: no style
        }
    }
}

// Where the escape sequence that starts at bytes[i] ends; an SGR sequence is applied to
// styles on the way, any other is dropped.
std::size_t SkipEscape(std::string_view bytes, std::size_t i, TextStyles& styles) {
    std::size_t j = i + 1;
    // A lone escape at the line's end is dropped. Every return is past i, so the caller's loop
    // always advances.
    if (j >= bytes.size())
        return j;
    const auto kind = static_cast<unsigned char>(bytes[j]);
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (kind == '[') {
        std::size_t start = ++j;
        while (j < bytes.size() && at(j) >= 0x30 && at(j) <= 0x3F)
            ++j;
        std::size_t parametersEnd = j;
        while (j < bytes.size() && at(j) >= 0x20 && at(j) <= 0x2F)
            ++j;
        // The byte at j is not consumed here, so the caller decodes it as text, or as a new
        // sequence if it is another escape.
        if (j >= bytes.size() || at(j) < 0x40 || at(j) > 0x7E)
            return j; // cut short: dropped up to here
        // A leading <, =, > or ? marks a private sequence. ESC[>4m is not SGR, yet ApplySgr would
        // skip the > and underline.
        const bool privateMarks = parametersEnd > start && at(start) >= 0x3C;
        if (at(j) == 'm' && parametersEnd == j && !privateMarks)
            ApplySgr(bytes.substr(start, parametersEnd - start), styles);
        return j + 1;
    }
    // Nothing records an open string between calls, so one without its terminator swallows the
    // rest of this line but not the next.
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
        // A string, ended by BEL or ESC \ (or by the line's end).
        for (++j; j < bytes.size(); ++j) {
            if (at(j) == 0x07)
                return j + 1;
            if (at(j) == Escape && j + 1 < bytes.size() && bytes[j + 1] == '\\')
                return j + 2;
        }
        return j;
    }
    // Other escapes may have intermediate bytes before the final one: ESC ( B is dropped whole,
    // three bytes in all.
    while (j < bytes.size() && at(j) >= 0x20 && at(j) <= 0x2F)
        ++j;
    return j < bytes.size() && at(j) >= 0x30 && at(j) <= 0x7E ? j + 1 : j;
}

struct TextChar {
    char32_t Code = 0;
    std::size_t Length = 1;
    bool Recoded = false;
    bool Undefined = false; // a byte Windows-1252 leaves undefined, or a C1 control
};

// Needs i < bytes.size(). UTF-8 is tried first and Windows-1252 only when that fails, so a lone
// 0x93 becomes U+201C and counts as recoded.
TextChar NextChar(std::string_view bytes, std::size_t i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80)
        return {byte, 1, false, false};
    char32_t code = 0;
    // A C1 control that is well-formed UTF-8, such as C2 85, is marked Undefined but not Recoded.
    if (std::size_t length = DecodeUtf8(bytes, i, code); length != 0)
        return {code, length, false, code < 0xA0};
    code = Windows1252(byte);
    // With no character to give, the byte itself is kept as the code so that it can be shown in
    // hex: 0x81 becomes <81>.
    return {code == 0 ? byte : code, 1, true, code == 0};
}

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Only the low eight bits are written, which is enough because Undefined characters have codes
// below 0xA0.
std::string Hex2(std::uint32_t value) {
    constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[(value >> 4) & 15], Digits[value & 15]};
}

} // namespace

char32_t Windows1252(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    if (byte < 0xA0)
        return Windows1252C1[byte - 0x80];
    return byte;
}

void DecodePlainLine(std::string_view bytes, TextStyles& styles, std::size_t& column,
                     PlainLine& out) {
    out.Text.clear();
    out.RecodedBytes = 0;
    Shown shown;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == Escape) {
            i = SkipEscape(bytes, i, styles);
            continue;
        }
        // Styles are brought up to date first so that they cover the blanks too. At least one
        // blank is written: column 5 gets three, column 8 gets eight.
        if (byte == '\t') {
            ShowStyles(out.Text, shown, Wanted(styles));
            do
                out.Text += U' ';
            while (++column % 8 != 0);
            ++i;
            continue;
        }
        TextChar c = NextChar(bytes, i);
        out.RecodedBytes += c.Recoded;
        i += c.Length;
        // A copy for this character alone: overstrike changes it without touching the SGR state in
        // styles.
        Shown wanted = Wanted(styles);
        // Overstrike: a character, a backspace and the character struck over it.
        while (!IsControl(byte) && i + 1 < bytes.size() &&
               static_cast<unsigned char>(bytes[i]) == Backspace &&
               !IsControl(static_cast<unsigned char>(bytes[i + 1]))) {
            TextChar over = NextChar(bytes, i + 1);
            // Tested before the underscore cases, so an underscore struck over itself is bold, not
            // underlined. As the loop repeats, _, a and a struck on one spot give a bold,
            // underlined a.
            if (over.Code == c.Code) {
                wanted.Bold = true;
            } else if (c.Code == '_') {
                wanted.Underline = true;
                c = over;
            } else if (over.Code == '_') {
                wanted.Underline = true;
            } else {
                // Two different characters cannot share a cell, so the later one replaces the
                // earlier.
                c = over;
            }
            out.RecodedBytes += over.Recoded;
            i += 1 + over.Length;
        }
        // Marks are written only when a character follows, so style changes with no text between
        // them leave no empty pairs.
        ShowStyles(out.Text, shown, wanted);
        if (c.Code < 0x20 || c.Code == 0x7F) {
            out.Text += U'^';
            // Flipping bit 0x40 gives the caret letter: 0x08 shows as ^H and 0x7F as ^?. The
            // result is never a brace, so it needs no doubling.
            out.Text += static_cast<char32_t>(c.Code ^ 0x40);
            column += 2;
        } else if (c.Undefined) {
            Append(out.Text, "<" + Hex2(c.Code) + ">");
            column += 4;
        } else {
            out.Text += c.Code;
            if (c.Code == '{')
                out.Text += c.Code;
            // The doubled brace still counts as one character's width. A negative width is raised
            // to 0, since the cast would turn it into a huge column.
            column += static_cast<std::size_t>(std::max(0, CharWidth(c.Code)));
        }
    }
    // Closes the marks still open while styles keeps its state, so a style running over several
    // lines is opened again on each.
    ShowStyles(out.Text, shown, {});
}

} // namespace tome
