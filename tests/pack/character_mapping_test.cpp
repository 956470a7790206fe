#include "packing/character_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <utf8proc.h>
#include <vector>

namespace tome {
namespace {

TEST(ComposeText, ComposesWhatNfcComposesAndKeepsTheRest) {
    struct Case {
        std::u32string Text;
        std::u32string Composed;
    };
    const std::vector<Case> cases = {
        {U"e\u0301te\u0301", U"été"},
        {U"\u2126 \u212B", U"\u03A9 \u00C5"},             // singletons
        {U"\u1100\u1161 \uAC00\u11A8", U"\uAC00 \uAC01"}, // Hangul jamo into syllables
        {U"\u0B47\u0B3E", U"\u0B4B"},                     // a vowel sign that is no mark of class 0
        {U"q\u0323\u0307", U"q\u0323\u0307"},             // marks in order, nothing to compose
        {U"q\u0307\u0323", U"q\u0323\u0307"},             // marks put in order
        {U"\u0958", U"\u0915\u093C"},                     // excluded from composition
        {U"Привет ǖ 中文 😀", U"Привет ǖ 中文 😀"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeText(c.Text), c.Composed);
}

bool Assigned(char32_t code) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(code)) != UTF8PROC_CATEGORY_CN;
}

// The quick check's promise, over every character: one it passes is its own NFC, and no
// composition takes it as a later part.
TEST(MayChangeInNfc, PassesOnlyCharactersThatNfcLeavesAlone) {
    std::size_t passed = 0;
    for (char32_t code = 0x300; code <= 0x10FFFF; ++code) {
        if ((code >= 0xD800 && code <= 0xDFFF) || !Assigned(code) || MayChangeInNfc(code))
            continue;
        ++passed;
        // After a mark ComposeText always composes; the mark cannot combine with what follows.
        std::u32string text = U"\u0301";
        text += code;
        ASSERT_EQ(ComposeText(text), text) << std::hex << static_cast<unsigned>(code);
    }
    EXPECT_GT(passed, 100000u);
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        utf8proc_int32_t parts[8];
        int boundary = 0;
        utf8proc_ssize_t length = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code),
                                                          parts, 8, UTF8PROC_DECOMPOSE, &boundary);
        for (utf8proc_ssize_t i = 1; i < length; ++i)
            ASSERT_TRUE(MayChangeInNfc(static_cast<char32_t>(parts[i])))
                << std::hex << static_cast<unsigned>(code) << " part " << parts[i];
    }
}

} // namespace
} // namespace tome
