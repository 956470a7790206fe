#include "support/char_width.h"

#include <gtest/gtest.h>

#include <string>

namespace tome {
namespace {

TEST(CharWidth, EastAsianWidthDecides) {
    struct Case {
        char32_t Char;
        int Width;
    } cases[] = {
        {U'a', 1},      {U'\u00E9', 1},     {U'\u2554', 1},     {U'\u0438', 1}, {U'\u4E2D', 2},
        {U'\u3000', 2}, {U'\uAC00', 2},     {U'\U0001F600', 2}, {U'\u0301', 0}, {U'\u200D', 0},
        {U'\uFE0F', 0}, {U'\U0001F1E9', 1}, {U'\u0007', 0},     {0x110000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharWidth(c.Char), c.Width) << std::hex << unsigned(c.Char);
}

// However many marks follow a character, its cluster keeps a bounded number and the rest of
// the marks are passed over with it.
TEST(NextCluster, MarksPastTheBoundAreDropped) {
    std::string text = "a";
    for (int i = 0; i < 40; ++i)
        text += "\u0301";
    text += "b";
    TextCluster first = NextCluster(text, 0);
    EXPECT_EQ(first.PointCount, 1 + MaxClusterMarks);
    EXPECT_EQ(first.Width, 1);
    EXPECT_EQ(first.End, text.size() - 1);
    TextCluster second = NextCluster(text, first.End);
    EXPECT_EQ(second.PointCount, 1u);
    EXPECT_EQ(second.Points[0], U'b');
    EXPECT_EQ(NextCluster(text, text.size()).PointCount, 0u);
    EXPECT_EQ(TextColumns(text), 2);
}

} // namespace
} // namespace tome
