// Unicode normalization form C for UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace tome {

// Appends utf8 (valid UTF-8) to out in NFC; text without a character from U+0300 up, which
// NFC never changes, is copied as it is.
void AppendNfc(std::string_view utf8, std::string& out);

} // namespace tome
