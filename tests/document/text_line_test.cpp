/*
 * Feeds raw bytes to AppendTextLine and checks the UTF-8 line that comes out, whether a change is
 * reported, and that CheckWideLine finds no fault in the result.
 */
#include "document/text_line.h"
#include "document/wide_image.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

TEST(AppendTextLine, TextAsItIsBecomesACheckedWideLine) {
    struct Case {
        const char* What;
        std::string Raw;
        std::string Line;
        // True when characters were replaced or cut off; composing a letter or turning tabs into
        // blanks does not count, though the bytes differ.
        bool Changed;
    };
    // Tab stops are 8 columns apart. After a character two columns wide the first tab gives 6
    // blanks and the second 8, which makes the 14 expected below.
    const Case cases[] = {
        {"ASCII", "plain words", "plain words", false},
        {"UTF-8 kept", "\xD0\xBF\xD1\x80\xD0\xB8 \xE4\xB8\xAD",
         "\xD0\xBF\xD1\x80\xD0\xB8 \xE4\xB8\xAD", false},
        {"decomposed letter composed", "e\xCC\x81", "\xC3\xA9", false},
        {"a tab moves to the next tab stop", "a\tb", "a       b", false},
        {"a tab at a tab stop moves a whole stop", "12345678\tb", "12345678        b", false},
        {"tabs after a wide character", "\xE4\xB8\xAD\t\tb",
         "\xE4\xB8\xAD" + std::string(14, ' ') + "b", false},
        {"a byte that is no UTF-8 shows its code page 437 glyph", "caf\xE9", "caf\xCE\x98", true},
        {"a C0 control shows its glyph", "a\x01z",
         "a\xE2\x98\xBA"
         "z",
         true},
        {"a C1 control is ?", "a\xC2\x85z", "a?z", true},
        {"byte 255 never stands as an element", "\xFF", "\xC2\xA0", true},
        {"a line past the widest is cut", std::string(20'000, 'x'),
         std::string(MaxWideLineColumns, 'x'), true},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(AppendTextLine(c.Raw, out), c.Changed) << c.What;
        EXPECT_EQ(out, c.Line) << c.What;
        EXPECT_FALSE(CheckWideLine(out, nullptr)) << c.What;
    }
}

} // namespace
} // namespace tome::test
