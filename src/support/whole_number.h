// Reads a whole number the way the reader's prompts and arguments take one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tome {

// An optional "+" or "-", then decimal digits or "$" and hexadecimal digits, and nothing
// else. Leading spaces are skipped only when skipSpaces is on. Values too large for 32 bits
// give no number.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text, bool skipSpaces);

} // namespace tome
