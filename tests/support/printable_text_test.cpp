/*
 * Checks that PrintableText turns text of one encoding into text for another with no terminal
 * control left in it. A parameterised table pins the exact output for chosen messages, and a sweep
 * then runs through all byte values, alone and behind lead bytes, in each pair of encodings. Both
 * pass the result to test::FirstControl along with the target encoding.
 */
#include "fixture/control_bytes.h"
#include "support/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tome {
namespace {

constexpr TextEncoding Utf8 = TextEncoding::Utf8;
constexpr TextEncoding Cp437 = TextEncoding::Cp437;

struct PrintableCase {
    const char* Name;
    // A std::string, not a pointer, so that a case can carry a NUL byte when built with an
    // explicit length.
    std::string Bytes;
    TextEncoding From, To;
    std::string Shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsControlsAsEscapes) {
    const PrintableCase& c = GetParam();
    std::string shown = PrintableText(c.Bytes, c.From, c.To);
    EXPECT_EQ(shown, c.Shown);
    // Judges the output apart from the table, so a control copied by mistake into Shown still
    // fails.
    EXPECT_EQ(test::FirstControl(shown, c.To), std::nullopt) << shown;
}

// Controls below 0x20 and DEL become a caret and the byte with bit 0x40 flipped: 0x1B gives ^[ and
// 0x7F gives ^?. For a code page 437 target, characters with codes 0x80 to 0x9F are escaped too: é
// becomes \x82, while ñ stays byte 0xA4. Some literals are split because a digit after a hex
// escape would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Messages, Printable,
    ::testing::Values(
        // A UTF-8 message in a UTF-8 locale: printable text byte for byte.
        PrintableCase{"PlainText", "tome: café ║ ½ 😀", Utf8, Utf8, "tome: café ║ ½ 😀"},
        PrintableCase{"TitleSequence", "\x1b]0;HACKED\x07", Utf8, Utf8, "^[]0;HACKED^G"},
        PrintableCase{"Csi", "\x1b[2J\x1b[31m", Utf8, Utf8, "^[[2J^[[31m"},
        PrintableCase{"C1Csi",
                      "\xc2\x9b"
                      "31m\xc2\x9d"
                      "52;c\xc2\x9c",
                      Utf8, Utf8, "\\x9b31m\\x9d52;c\\x9c"},
        PrintableCase{"DelAndNul", std::string("a\x7f\0b", 4), Utf8, Utf8, "a^?^@b"},
        PrintableCase{"LineEndsAndTabs", "one\ntwo\r\tthree", Utf8, Utf8, "one^Jtwo^M^Ithree"},
        PrintableCase{"BytesThatAreNoUtf8", "\x9b\xff\xc0\x80\xed\xa0\x80\xe2\x86", Utf8, Utf8,
                      "\\x9b\\xff\\xc0\\x80\\xed\\xa0\\x80\\xe2\\x86"},
        PrintableCase{"GlyphsStayGlyphs", "←]0;HACKED•", Utf8, Utf8, "←]0;HACKED•"},
        // A UTF-8 message in another locale: code page 437 where it shows the character.
        PrintableCase{"Cp437Letters", "ñ ║ ½ ß", Utf8, Cp437, "\xa4 \xba \xab \xe1"},
        PrintableCase{"ControlGlyphs", "←]0;HACKED•⌂", Utf8, Cp437, "^[]0;HACKED^G^?"},
        PrintableCase{"CodesAnEightBitTerminalReadsAsC1", "é¢¥£", Utf8, Cp437,
                      "\\x82\\x9b\\x9d\\x9c"},
        PrintableCase{"MissingFromCp437", "ő 😀", Utf8, Cp437, "\\u0151 \\U0001f600"},
        PrintableCase{"ControlsInCp437", "\x1b[1m\xc2\x9b", Utf8, Cp437, "^[[1m\\x9b"},
        // The document's own code page 437 text, such as its title.
        PrintableCase{"TitleAsGlyphs", "Pipe \xba test \x1b\x07\x7f\x9b", Cp437, Utf8,
                      "Pipe ║ test ←•⌂¢"},
        PrintableCase{"TitleInCp437", "Pipe \xba test", Cp437, Cp437, "Pipe \xba test"},
        PrintableCase{"TitleControlsInCp437", std::string("\x1b]52;c;eA==\x07\x9d\0", 14), Cp437,
                      Cp437, "^[]52;c;eA==^G\\x9d^@"}),
    [](const ::testing::TestParamInfo<PrintableCase>& each) { return each.param.Name; });

// Every byte, alone and after each lead byte, in each pair of encodings.
TEST(Printable, NoByteComesOutAsAControl) {
    for (TextEncoding from : {Utf8, Cp437}) {
        for (TextEncoding to : {Utf8, Cp437}) {
            for (int a = 0; a < 256; ++a) {
                // -1 means no lead byte. 0xC2 before 0x9B completes U+009B, while 0xE2 and 0xF0
                // start sequences that one more byte cannot finish.
                for (int b : {-1, 0xC2, 0xE2, 0xF0}) {
                    std::string bytes;
                    if (b >= 0)
                        bytes += static_cast<char>(b);
                    bytes += static_cast<char>(a);
                    std::string shown = PrintableText(bytes, from, to);
                    EXPECT_EQ(test::FirstControl(shown, to), std::nullopt)
                        << a << " after " << b << ": " << shown;
                }
            }
        }
    }
}

} // namespace
} // namespace tome
