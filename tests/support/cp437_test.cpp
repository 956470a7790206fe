#include "support/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace tome {
namespace {

// Every code point of the Basic Multilingual Plane comes back as the lowest code that shows it,
// as a plain scan of the 256 glyphs finds it: ASCII as itself, the PC's look-alikes besides.
TEST(Cp437, UnicodeComesBackAsTheLowestCodeThatShowsIt) {
    for (char32_t u = 0; u < 0x10000; ++u) {
        std::optional<std::uint8_t> scan;
        if (u < 0x80) {
            scan = static_cast<std::uint8_t>(u);
        } else {
            for (int c = 1; c < 256 && !scan; ++c)
                if ((c < 0x20 || c >= 0x7F) && Cp437ToUnicode(static_cast<std::uint8_t>(c)) == u)
                    scan = static_cast<std::uint8_t>(c);
        }
        if (u == U'β' || u == U'\u2126' || u == U'∅' || u == U'∈')
            continue; // look-alikes of Greek and set glyphs
        ASSERT_EQ(UnicodeToCp437(u), scan) << std::hex << static_cast<std::uint32_t>(u);
    }
    EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
    EXPECT_EQ(UnicodeToCp437(U'\u2126'), 0xEA);
    EXPECT_EQ(UnicodeToCp437(U'😀'), std::nullopt);
}

// Past the Basic Multilingual Plane, and the values a screen cell holds for its clusters, no
// code shows a character.
TEST(Cp437, NothingPastThePlaneHasACode) {
    for (char32_t u : {char32_t{0x10000}, char32_t{0x1F600}, char32_t{0x10FFFF}, char32_t{0x110000},
                       char32_t{0x1FFFFF}, char32_t{0xFFFFFFFF}})
        EXPECT_EQ(UnicodeToCp437(u), std::nullopt) << std::hex << static_cast<std::uint32_t>(u);
}

} // namespace
} // namespace tome
