/*
 * Appends one character as its raw byte or as its glyph's UTF-8, control codes included.
 */
#include "support/text_encoding.h"

#include "support/cp437.h"

namespace tome {

void AppendEncoded(std::string& out, std::uint8_t c, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437 || (c >= 32 && c < 127))
        out += static_cast<char>(c);
    else
        AppendUtf8(out, Cp437ToUnicode(c));
}

} // namespace tome
