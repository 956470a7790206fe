/*
 * Turns text into bytes that a terminal can show in a chosen encoding. PrintableText walks the
 * input: code page 437 goes byte by byte to AppendEncoded or AppendCp437Code, while UTF-8 passes
 * through DecodeUtf8 and then to the control escape or AppendCharacter. Nothing is kept between
 * calls; the helpers append to the caller's string.
 */
#include "support/text_encoding.h"

#include "support/cp437.h"

#include <cctype>
#include <cstdlib>

namespace tome {

void AppendEncoded(std::string& out, std::uint8_t c, TextEncoding encoding) {
    // Code page 437 output takes the byte raw, controls included, which is why PrintableText sends
    // that case through AppendCp437Code instead.
    if (encoding == TextEncoding::Cp437 || (c >= 32 && c < 127))
        out += static_cast<char>(c);
    else
        AppendUtf8(out, Cp437ToUnicode(c));
}

bool LocaleNameSaysUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty settles the answer: LC_ALL=C gives false
        // even with LANG=en_US.UTF-8.
        if (value == nullptr || *value == '\0')
            continue;
        std::string text(value);
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
    }
    return false;
}

namespace {

void AppendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits) {
    constexpr char Digits[] = "0123456789abcdef";
    out.append(prefix);
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 15];
}

// A code that a terminal takes for a control, in caret or hex form; true when it was one.
bool AppendControlEscape(std::string& out, std::uint32_t code) {
    if (code < 0x20 || code == 0x7F) {
        out += '^';
        // Flipping bit 6 gives the caret letter: 0x1B becomes 0x5B, so ESC shows as ^[, and 0x7F
        // becomes 0x3F, so DEL shows as ^?.
        out += static_cast<char>(code ^ 0x40);
        return true;
    }
    if (code >= 0x80 && code < 0xA0) {
        AppendHex(out, "\\x", code, 2);
        return true;
    }
    return false;
}

// Code page 437 code c, in code page 437 output.
void AppendCp437Code(std::string& out, std::uint8_t c) {
    if (!AppendControlEscape(out, c))
        out += static_cast<char>(c);
}

// Character code, no control, whose UTF-8 is utf8, in output encoding to.
void AppendCharacter(std::string& out, char32_t code, std::string_view utf8, TextEncoding to) {
    if (to == TextEncoding::Utf8 || code < 0x80)
        out.append(utf8);
    else if (std::optional<std::uint8_t> mapped = UnicodeToCp437(code))
        AppendCp437Code(out, *mapped);
    else if (code > 0xFFFF)
        AppendHex(out, "\\U", code, 8);
    else
        AppendHex(out, "\\u", code, 4);
}

} // namespace

// Needs i < text.size(). When the result is 0, code may hold the bits of a broken sequence and
// must not be used.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& code) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // min catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string PrintableText(std::string_view bytes, TextEncoding from, TextEncoding to) {
    std::string out;
    out.reserve(bytes.size());
    if (from == TextEncoding::Cp437) {
        for (char ch : bytes) {
            auto c = static_cast<std::uint8_t>(ch);
            if (to == TextEncoding::Utf8)
                AppendEncoded(out, c, to); // the glyph, which is never a control
            else
                AppendCp437Code(out, c);
        }
        return out;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        std::size_t length = DecodeUtf8(bytes, i, code);
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<std::uint8_t>(bytes[i]), 2);
            // Only one byte is skipped, so decoding picks up again at the next good character: E2
            // 82 41 gives \xe2\x82A.
            ++i;
            continue;
        }
        if (!AppendControlEscape(out, code))
            AppendCharacter(out, code, bytes.substr(i, length), to);
        i += length;
    }
    return out;
}

} // namespace tome
