// NFC through utf8proc, skipped for text that cannot change.
#include "support/nfc.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>

namespace tome {

std::optional<std::string> MappedUtf8(std::string_view utf8, int options) {
    utf8proc_uint8_t* result = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                     static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
    if (length < 0)
        return std::nullopt;
    std::string out(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
    std::free(result);
    return out;
}

void AppendNfc(std::string_view utf8, std::string& out) {
    // A character from U+0300 up begins with a byte from 0xCC up.
    if (std::none_of(utf8.begin(), utf8.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xCC; })) {
        out.append(utf8);
        return;
    }
    std::optional<std::string> composed = MappedUtf8(utf8, UTF8PROC_COMPOSE);
    out.append(composed ? std::string_view(*composed) : utf8);
}

} // namespace tome
