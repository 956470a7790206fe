// Whole numbers: read as the reader's prompts and arguments take them, shown with grouped digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

// An optional "+" or "-", then decimal digits or "$" and hexadecimal digits, and nothing
// else. Leading spaces are skipped only when skipSpaces is on. Values too large for 32 bits
// give no number.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text, bool skipSpaces);

// part / whole * 100 to the nearest whole number, a half upward, in exact arithmetic so that
// a true half such as 57.5 never comes out as 57. whole must not be 0.
constexpr unsigned PercentHalfUp(unsigned part, unsigned whole) {
    return (200 * part + whole) / (2 * whole);
}

// A number with a comma between each group of three digits: 64,512.
std::string GroupedNumber(std::size_t value);

} // namespace tome
