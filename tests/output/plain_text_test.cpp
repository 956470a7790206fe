#include "fixture/image_builder.h"
#include "output/plain_text.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

// A document with a margin, styles, tabs, phrases, hidden marks, a visible tilde, box
// drawing and a literal line: its text as a pipe gets it, in both encodings, bytes compared whole.
TEST(WriteDocumentText, TheDocumentAsPlainLines) {
    DocumentPlan plan;
    plan.Margin = 4;
    plan.Phrases = {"the ", "ing", "~"};
    plan.Lines = {"\x01\xc9\xcd\xcd\xbb",
                  "\x7f\x06"
                  "bold\x05 read\x80, \x03under\x04 \x10it\x11",
                  "\ttab~bed mark~ \x81  ",
                  "",
                  "\x01\xba \x82t\xe9 \x7f\x01\xba",
                  "last"};
    struct Case {
        TextEncoding Encoding;
        std::string Expected;
    };
    const Case cases[] = {
        {TextEncoding::Cp437, "\xc9\xcd\xcd\xbb\n"
                              "the bold reading, under it\n"
                              "        tabbed mark ~  \n"
                              "\n"
                              "\xba \x82t\xe9 \x7f\x01\xba\n"
                              "last\n"},
        {TextEncoding::Utf8, "╔══╗\n"
                             "the bold reading, under it\n"
                             "        tabbed mark ~  \n"
                             "\n"
                             "║ étΘ ⌂☺║\n"
                             "last\n"},
    };
    TestImage image = BuildImage(plan);
    for (const Case& c : cases) {
        std::string written;
        int pieces = 0;
        ASSERT_TRUE(WriteDocumentText(image.Image, c.Encoding, [&](std::string_view piece) {
            written += piece;
            ++pieces;
            return true;
        }));
        EXPECT_EQ(written, c.Expected);
        EXPECT_EQ(pieces, 1);
    }
}

// A long document goes out in pieces; a failed write stops it at once.
TEST(WriteDocumentText, PiecesAndAFailedWrite) {
    TestImage image = NumberedLines(5000);
    std::string written;
    int pieces = 0;
    ASSERT_TRUE(WriteDocumentText(image.Image, TextEncoding::Utf8, [&](std::string_view piece) {
        written += piece;
        ++pieces;
        return true;
    }));
    std::string expected;
    for (int n = 1; n <= 5000; ++n)
        expected += "Line " + std::to_string(n) + "\n";
    EXPECT_EQ(written, expected);
    EXPECT_GT(pieces, 1);
    int calls = 0;
    EXPECT_FALSE(WriteDocumentText(image.Image, TextEncoding::Utf8, [&](std::string_view) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tome::test
