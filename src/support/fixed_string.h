// A length-prefixed string of fixed capacity whose appends stop at the capacity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tome {

// One byte as a text of one character, for the functions that take text.
inline std::string_view ByteText(const std::uint8_t& c) {
    return {reinterpret_cast<const char*>(&c), 1};
}

// Byte string of at most N characters (N <= 255). The layout is a length byte followed by
// the characters, the same as a String[N] field of the document header.
template <std::size_t N> struct FixedString {
    static_assert(N >= 1 && N <= 255);
    static constexpr std::size_t Capacity = N;

    std::uint8_t Length = 0;
    std::uint8_t Chars[N] = {};

    FixedString() = default;
    FixedString(std::string_view text) { Assign(text); }

    std::size_t Size() const { return Length; }
    bool Empty() const { return Length == 0; }
    bool Full() const { return Length == N; }
    std::string_view View() const {
        return {reinterpret_cast<const char*>(Chars), static_cast<std::size_t>(Length)};
    }
    std::string Str() const { return std::string(View()); }
    std::uint8_t operator[](std::size_t i) const { return Chars[i]; }
    std::uint8_t& operator[](std::size_t i) { return Chars[i]; }

    void Clear() { Length = 0; }
    // Keeps the first `size` characters when the string is longer.
    void Truncate(std::size_t size) {
        if (size < Length)
            Length = static_cast<std::uint8_t>(size);
    }
    // Appends one character; returns false when the string is full.
    bool Append(std::uint8_t c) {
        if (Length >= N)
            return false;
        Chars[Length++] = c;
        return true;
    }
    // Appends as many characters of text as fit.
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    void Append(const char* data, std::size_t size) {
        std::size_t room = N - Length;
        std::size_t take = std::min(room, size);
        if (take > 0) // an empty view may hold no pointer at all
            std::memcpy(Chars + Length, data, take);
        Length = static_cast<std::uint8_t>(Length + take);
    }
    // Appends count copies of c, as many as fit.
    void AppendRepeated(std::uint8_t c, std::size_t count) {
        std::size_t take = std::min(N - Length, count);
        std::memset(Chars + Length, c, take);
        Length = static_cast<std::uint8_t>(Length + take);
    }
    void Assign(std::string_view text) {
        Length = 0;
        Append(text);
    }
    friend bool operator==(const FixedString& a, std::string_view b) { return a.View() == b; }
};

} // namespace tome
