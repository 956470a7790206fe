// The two character sets that text leaves the reader in: code page 437 bytes, or UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace tome {

// Code page 437 is the document's own set; UTF-8 is what a UTF-8 locale reads.
enum class TextEncoding : std::uint8_t { Cp437, Utf8 };

// Appends code page 437 character c in encoding: the byte itself, or the UTF-8 of the glyph
// the screen shows for it (ASCII as itself, 0 as a blank, 127 as the house).
void AppendEncoded(std::string& out, std::uint8_t c, TextEncoding encoding);

} // namespace tome
