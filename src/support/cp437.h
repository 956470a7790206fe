// Code page 437: the Unicode glyph of each of the 256 PC character codes, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

// The glyph the PC shows for code c, control codes included (1 is a smiling face, 21 the
// section sign, 24 an up arrow); code 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t c);

// The code whose glyph is u, if code page 437 has one. Plain ASCII maps to itself, so
// control characters 1 to 31 and 127 come back as those codes only for their glyphs.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);

// Appends the UTF-8 bytes of u.
void AppendUtf8(std::string& out, char32_t u);
std::string Utf8Of(char32_t u);

// Code page 437 text as UTF-8: ASCII as it is, the codes above 127 as their glyphs.
std::string Utf8FromCp437(std::string_view text);

} // namespace tome
