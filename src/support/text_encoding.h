// The two character sets that text leaves the reader in: code page 437 bytes, or UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tome {

// Code page 437 is the document's own set; UTF-8 is what a UTF-8 locale reads.
enum class TextEncoding : std::uint8_t { Cp437, Utf8 };

// Appends code page 437 character c in encoding: the byte itself, or the UTF-8 of the glyph
// the screen shows for it (ASCII as itself, 0 as a blank, 127 as the house).
void AppendEncoded(std::string& out, std::uint8_t c, TextEncoding encoding);

// Whether the environment's name for the character type (LC_ALL, LC_CTYPE, then LANG, as
// setlocale reads them) says UTF-8 or utf8; when it does not, the locale's own code set
// decides.
bool LocaleNameSaysUtf8();

// Decodes one UTF-8 sequence at text[i]; gives its length, or 0 when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& code);

// Text for a terminal: bytes read in encoding from (a message is UTF-8, a document's title
// code page 437), written in encoding to, the locale's, with nothing left that a terminal
// could take for a control. Every message, and the title --version shows, passes here.
//   ^@ .. ^_, ^?  a C0 control or DEL; in code page 437 the character with that code (the
//                 glyphs from the smiling face to the down triangle, and the house)
//   \x80 .. \x9f  a C1 control; a byte that is no UTF-8 (\xff); in code page 437 the
//                 character with that code (e is \x82), which an 8-bit terminal reads as C1
//   \u2603        a character that code page 437 lacks (\U0001f600 past U+FFFF)
// Everything else comes out as it is, a UTF-8 message in a UTF-8 locale byte for byte.
std::string PrintableText(std::string_view bytes, TextEncoding from, TextEncoding to);

} // namespace tome
