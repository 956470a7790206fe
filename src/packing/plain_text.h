// One line of a plain text as a pager shows it: SGR sequences and overstrike as styles, every
// other escape sequence dropped, a control as ^X, a byte that is no UTF-8 read as
// Windows-1252, a tab as blanks to the next tab stop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tome {

// The styles SGR sequences have set, kept from one line of a text to the next.
struct TextStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Reverse = false; // shown as bold, the nearest style a document has
};

// What DecodePlainLine made of a line.
struct PlainLine {
    // The characters in tome's format: a style as its mark ("{b}", "{/b}", ...), a brace
    // doubled, each style ended by the line's end.
    std::u32string Text;
    std::size_t RecodedBytes = 0; // bytes that are no UTF-8, read as Windows-1252
};

// Decodes bytes, a line of a plain text without its line end, into out. column is the
// line's column where bytes start (a piece of a longer line goes on from the one before)
// and is moved past it; styles carries the SGR state from line to line.
void DecodePlainLine(std::string_view bytes, TextStyles& styles, std::size_t& column,
                     PlainLine& out);

// The character Windows-1252 gives byte (0x80 to 0xFF), or 0 for the five it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t Windows1252(unsigned char byte);

} // namespace tome
