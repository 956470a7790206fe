/*
 * Checks two parts of the viewer's start: how a list of arguments is read into a CommandLine, and
 * what text the version output prints. The argument cases form one table, and a single
 * parameterized test compares every field of the result with its row, so a row also states which
 * fields must stay empty. The version tests build a title holding control sequences, from an image
 * or from wide fields, and print it for both encodings. They compare what follows the first line
 * exactly, then scan the whole text for controls.
 */
#include "viewer/command_line.h"

#include "fixture/control_bytes.h"
#include "fixture/image_builder.h"

#include <gtest/gtest.h>

namespace tome {
namespace {

// Rows fill these fields by position, so a new field belongs at the end with a default; put in the
// middle, it would shift the values of the longer rows.
struct ArgumentCase {
    const char* Name;
    std::vector<std::string> Arguments;
    CommandAction Action;
    // The argument as typed, not a number: "$0C" and "0000051" come back unchanged. A rejected
    // colour leaves it empty, and of two colours the first stays.
    std::string Colour = {};
    std::string File = {};
    // Stays true when the line is refused for lacking a file, since a fault does not undo what was
    // already read.
    bool Follow = false;
    // Compared even when empty: "19" and "-x" are bad arguments that must leave no message here,
    // while two files must give the exact words.
    std::string Fault = {};
    // Set by a lone "-", which leaves File empty. After "--" the same dash is the file name "-"
    // and this stays false.
    bool StandardInput = false;
};

// GoogleTest finds this through the namespace of ArgumentCase and prints the name when a case
// fails; without it the report would show the raw bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.Name;
}

class ReadCommandLineCase : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ReadCommandLineCase, Reads) {
    const ArgumentCase& c = GetParam();
    CommandLine line = ReadCommandLine(c.Arguments);
    EXPECT_EQ(line.Action, c.Action);
    EXPECT_EQ(line.Colour, c.Colour);
    EXPECT_EQ(line.File, c.File);
    EXPECT_EQ(line.Follow, c.Follow);
    EXPECT_EQ(line.Fault, c.Fault);
    EXPECT_EQ(line.StandardInput, c.StandardInput);
}

using A = CommandAction;

// The row "0000051" is a valid colour because its first six digits, 000005, give 5; read whole it
// would be 51, beyond the already refused 19. "1234567" fails since 123456 is out of range too.
// Help drops the file and colour, while version keeps them, unless the rest of the line is bad:
// then it shows no file and reports no fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLineCase,
    testing::Values(
        ArgumentCase{"Nothing", {}, A::View}, ArgumentCase{"Colour", {"12"}, A::View, "12"},
        ArgumentCase{"HexadecimalColour", {"$0C"}, A::View, "$0C"},
        ArgumentCase{"ColourOfItsFirstSixDigits", {"0000051"}, A::View, "0000051"},
        ArgumentCase{"ColourOutOfRange", {"19"}, A::BadArgument},
        ArgumentCase{"ColourTooLongToBeInRange", {"1234567"}, A::BadArgument},
        ArgumentCase{"File", {"manual"}, A::View, "", "manual"},
        ArgumentCase{"FileThenColour", {"manual", "5"}, A::View, "5", "manual"},
        ArgumentCase{"ColourThenFile", {"5", "manual"}, A::View, "5", "manual"},
        ArgumentCase{"DollarAloneIsAFile", {"$"}, A::View, "", "$"},
        ArgumentCase{"DigitsAndLettersAreAFile", {"12b"}, A::View, "", "12b"},
        ArgumentCase{"DollarAndNoHexIsAFile", {"$1G"}, A::View, "", "$1G"},
        ArgumentCase{"DoubleDashMakesDigitsAFile", {"--", "12"}, A::View, "", "12"},
        ArgumentCase{"DoubleDashMakesADashNameAFile", {"--", "-x"}, A::View, "", "-x"},
        ArgumentCase{"ColourBeforeDoubleDash", {"3", "--", "12"}, A::View, "3", "12"},
        ArgumentCase{"Follow", {"--follow", "draft.tome"}, A::View, "", "draft.tome", true},
        ArgumentCase{"FollowAfterTheFile",
                     {"draft.tome", "7", "--follow"},
                     A::View,
                     "7",
                     "draft.tome",
                     true},
        ArgumentCase{"FollowWithoutAFile",
                     {"--follow", "7"},
                     A::BadArgument,
                     "7",
                     "",
                     true,
                     "tome: --follow needs the SOURCE file to show"},
        ArgumentCase{"TwoColours", {"3", "4"}, A::BadArgument, "3"},
        ArgumentCase{"TwoFiles",
                     {"a", "b"},
                     A::BadArgument,
                     "",
                     "a",
                     false,
                     "tome: one file at most: a and b"},
        ArgumentCase{"EmptyArgumentNamesNoFile",
                     {""},
                     A::BadArgument,
                     "",
                     "",
                     false,
                     "tome: '': no such file"},
        ArgumentCase{"FollowAnEmptyName",
                     {"--follow", ""},
                     A::BadArgument,
                     "",
                     "",
                     true,
                     "tome: '': no such file"},
        ArgumentCase{"UnknownOption", {"-x"}, A::BadArgument},
        ArgumentCase{"LoneDashIsStandardInput", {"-"}, A::View, "", "", false, "", true},
        ArgumentCase{"StandardInputInAColour", {"-", "7"}, A::View, "7", "", false, "", true},
        ArgumentCase{"DoubleDashMakesADashAFile", {"--", "-"}, A::View, "", "-"},
        ArgumentCase{"FollowStandardInput",
                     {"--follow", "-"},
                     A::BadArgument,
                     "",
                     "",
                     true,
                     "tome: --follow needs a file, not standard input (-)",
                     true},
        ArgumentCase{"StandardInputAndAFile",
                     {"-", "a"},
                     A::BadArgument,
                     "",
                     "",
                     false,
                     "tome: one file at most: - and a",
                     true},
        ArgumentCase{"AFileAndStandardInput",
                     {"a", "-"},
                     A::BadArgument,
                     "",
                     "a",
                     false,
                     "tome: one file at most: a and -"},
        ArgumentCase{"StandardInputTwice",
                     {"-", "-"},
                     A::BadArgument,
                     "",
                     "",
                     false,
                     "tome: one file at most: - and -",
                     true},
        ArgumentCase{"HelpWinsOverABadArgument", {"19", "--help"}, A::Help},
        ArgumentCase{"ShortHelp", {"manual", "-h"}, A::Help, "", ""},
        ArgumentCase{"Version", {"--version", "a", "b"}, A::Version},
        ArgumentCase{"VersionOfAFile", {"manual", "--version"}, A::Version, "", "manual"},
        ArgumentCase{
            "VersionOfAFileWithAColour", {"--version", "5", "manual"}, A::Version, "5", "manual"},
        ArgumentCase{"VersionOfAFollowedSource",
                     {"--follow", "draft.tome", "--version"},
                     A::Version,
                     "",
                     "draft.tome",
                     true},
        ArgumentCase{"VersionOfAFileNamedAfterDoubleDash",
                     {"--version", "--", "--version"},
                     A::Version,
                     "",
                     "--version"},
        ArgumentCase{"VersionWithABadOptionShowsNoFile", {"--version", "-x", "manual"}, A::Version},
        ArgumentCase{
            "VersionAfterDoubleDashIsAFile", {"--", "--version"}, A::View, "", "--version"},
        ArgumentCase{"HelpAfterDoubleDashIsAFile", {"--", "--help"}, A::View, "", "--help"}),
    [](const testing::TestParamInfo<ArgumentCase>& param) {
        // GoogleTest builds the test's name from this, so each Name must be unique and hold only
        // ASCII letters, digits or underscores.
        return std::string(param.param.Name);
    });

// The title in --version: its code page 437 glyphs in UTF-8, and in code page 437 the bytes a
// terminal would take for a control as escapes; the OSC 52 clipboard write and the window
// title sequence among them.
TEST(ReaderVersion, TitleReachesNoTerminalAsAControl) {
    struct TitleCase {
        // Utf8 expects the glyph of each byte, so 0x1b becomes an arrow. Cp437 expects caret
        // notation, the byte with bit 0x40 flipped: 0x1b gives 0x5b, "^[", and 0x7f gives 0x3f,
        // "^?". Bytes such as 0x9b are written as hex escapes, but 0xba passes through as it is.
        std::string Title, Utf8, Cp437;
    };
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x9d52" would be read as one value too large for a char.
    const std::vector<TitleCase> cases = {
        {"Pipe \xba test", "Pipe ║ test", "Pipe \xba test"},
        {"\x1b]0;HACKED\x07", "←]0;HACKED•", "^[]0;HACKED^G"},
        {"\x1b]52;c;eA==\x1b\\", "←]52;c;eA==←\\", "^[]52;c;eA==^[\\"},
        {"\x9d"
         "52;c;eA==\x9c",
         "¥52;c;eA==£", "\\x9d52;c;eA==\\x9c"},
        {"\x9b"
         "2J\x7f",
         "¢2J⌂", "\\x9b2J^?"},
    };
    for (const TitleCase& c : cases) {
        test::DocumentPlan plan;
        plan.Title = c.Title;
        plan.Lines = {"text"};
        test::TestImage image = test::BuildImage(plan);
        for (auto [encoding, title] :
             {std::pair{TextEncoding::Utf8, c.Utf8}, std::pair{TextEncoding::Cp437, c.Cp437}}) {
            std::string text = ReaderVersionText(image.Image, encoding);
            // The title must be all that follows the first line, with one newline at its end. If
            // the text had no newline, npos + 1 would wrap to 0 and the whole text would be
            // compared, which fails without throwing.
            EXPECT_EQ(text.substr(text.find('\n') + 1), title + "\n");
            // Scans the first line as well, which the comparison above leaves out.
            EXPECT_EQ(test::FirstControl(text, encoding), std::nullopt) << text;
        }
    }
}

// A wide document's title is UTF-8: as it is in a UTF-8 locale, its controls as escapes in
// either encoding.
TEST(ReaderVersion, AWideTitleIsMadePrintableFromUtf8) {
    WideFields fields;
    fields.Title = "Справка \x1b]0;HACKED\x07";
    for (auto [encoding, title] :
         {std::pair{TextEncoding::Utf8, "Справка ^[]0;HACKED^G"},
          std::pair{TextEncoding::Cp437, "\\u0421\\u043f\\u0440\\u0430\\u0432\\u043a"
                                         "\\u0430 ^[]0;HACKED^G"}}) {
        std::string text = ReaderVersionText(fields, encoding);
        EXPECT_TRUE(text.starts_with("tome "));
        // The pairs hold plain character pointers, so the title must become a std::string before
        // the newline can be added.
        EXPECT_EQ(text.substr(text.find('\n') + 1), std::string(title) + "\n");
        EXPECT_EQ(test::FirstControl(text, encoding), std::nullopt) << text;
    }
}

} // namespace
} // namespace tome
