// Messages made printable: no control byte survives in either encoding, and a UTF-8 message
// without controls in a UTF-8 locale comes out byte for byte.
#include "support/text_encoding.h"

#include <cstdlib>
#include <string_view>

using namespace tome;

namespace {

// Decodes one UTF-8 sequence at text[i] as the terminal would: its length, or 0 for none.
std::size_t Utf8Length(std::string_view text, std::size_t i, char32_t& code) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 0 || lead > 0xF4 || i + length > text.size())
        return 0;
    code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Whether text, written in encoding, holds a C0 control, DEL or a C1 control (in code page
// 437 the bytes 128 to 159; in UTF-8 those code points, or a byte that is no UTF-8).
bool HoldsControl(std::string_view text, TextEncoding encoding) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = static_cast<std::uint8_t>(text[i]);
        std::size_t length = encoding == TextEncoding::Cp437 ? 1 : Utf8Length(text, i, code);
        if (length == 0 || IsControl(code))
            return true;
        i += length;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (TextEncoding from : {TextEncoding::Utf8, TextEncoding::Cp437}) {
        for (TextEncoding to : {TextEncoding::Utf8, TextEncoding::Cp437}) {
            if (HoldsControl(PrintableText(bytes, from, to), to))
                std::abort();
        }
    }
    if (!HoldsControl(bytes, TextEncoding::Utf8) &&
        PrintableText(bytes, TextEncoding::Utf8, TextEncoding::Utf8) != bytes)
        std::abort();
    return 0;
}
