// Unicode normalization form C for UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tome {

// utf8 mapped by utf8proc with the given utf8proc options (UTF8PROC_STABLE always among them);
// nothing when utf8proc refuses it.
std::optional<std::string> MappedUtf8(std::string_view utf8, int options);

// Appends utf8 (valid UTF-8) to out in NFC; text without a character from U+0300 up, which
// NFC never changes, is copied as it is.
void AppendNfc(std::string_view utf8, std::string& out);

} // namespace tome
