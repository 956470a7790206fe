// Unicode text brought to what code page 437 can store: composed (NFC) first, then the
// customary plain forms for the characters the code page lacks.
#pragma once

#include "support/plain_form.h"

#include <optional>
#include <string>

namespace tome {

// Whether NFC may change code or combine it with the character before it: a mark, a Hangul
// jamo, a character excluded from composition or with a one-character decomposition. Text
// whose characters all give false is already in NFC.
bool MayChangeInNfc(char32_t code);

// Composes text to NFC (a decomposed e and U+0301 become U+00E9). Text that holds no
// combining character is given back as it is.
std::u32string ComposeText(const std::u32string& text);

} // namespace tome
