#include "document/document_image.h"
#include "document/line_access.h"
#include "fixture/image_builder.h"
#include "packing/document_packer.h"
#include "packing/source_reader.h"
#include "source_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tome {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A document that uses every directive, every style, tabs, braces, hidden marks, lines that
// begin with @, box drawing, accented letters and the glyphs of control codes.
constexpr std::string_view EveryDirective =
    "@title Ünpack: every directive\n"
    "@scheme 11\n"
    "@margin 4\n"
    "@output print\n"
    "@menu-style 3\n"
    "@heading ┤ Contents ├\n"
    "@heading\n"
    "@heading Choose a part\n"
    "@info First info line, with { and ~ as they are\n"
    "@info\n"
    "@info Last of the info lines\n"
    "A line before the first section.\n"
    "@section Boxes and letters\n"
    "╔══════╗ café, naïve, Ærö, ½ ± ° ß\n"
    "☺ begins the line, ♂ and ◘ stand inside, ⌂ and \u00A0 too\n"
    "@section {b} is a label, not a style\n"
    "{b}bold{/b}, {i}italic{/i}, {u}underline{/u} and {b}{i}nested{/i}{/b}\n"
    "\tone tab, two\t\ttabs, trailing blanks   \n"
    "braces: {{ {{b} {{{{ {{/i} {{~} {x} } a hidden{~}mark{~} and a visible ~\n"
    "@@ a line that begins with @, @@ and a second @\n"
    "@section\n"
    "\n"
    "An unlabelled section after an empty line.\n"
    "@section\n"
    "The last section, one line long.\n";

struct Packed {
    SourceDocument Document;
    PackedDocument Packed;
};

// Reads and packs source as tome-pack does; fails the test on any error.
Packed PackSource(const std::string& source, bool packing) {
    Packed result;
    std::vector<Diagnostic> warnings;
    auto error = ReadSource("doc.tome", source, {}, result.Document, warnings);
    EXPECT_FALSE(error) << FormatDiagnostic("doc.tome", *error);
    PackOptions options;
    options.Packing = packing;
    error = PackDocument(result.Document, options, result.Packed);
    EXPECT_FALSE(error) << FormatDiagnostic("doc.tome", *error);
    return result;
}

// Without packing there is no phrase to store a visible tilde through.
std::string WithoutVisibleTildes() {
    std::string source(EveryDirective);
    for (std::string_view tilde : {" and a visible ~", " {{~}"})
        source.erase(source.find(tilde), tilde.size());
    return source;
}

struct RoundTrip {
    std::string Name;
    std::string Source; // empty: read from path
    std::string Path;
    bool Packing = true;
};

void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.Name;
}

class UnpackRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Packing the unpacked source again gives the same header fields (the line index aside),
// sections, labels, headings, info lines and expanded lines.
TEST_P(UnpackRoundTrip, PacksAgainIntoTheSameDocument) {
    const RoundTrip& c = GetParam();
    std::string source = c.Source.empty() ? ReadFile(c.Path) : c.Source;
    ASSERT_FALSE(source.empty()) << "cannot read " << c.Path;
    Packed first = PackSource(source, c.Packing);
    ASSERT_EQ(first.Packed.Raw.size(), RawImageSize);
    DocumentImage a = BindRawImage(first.Packed.Raw.data());

    std::string unpacked;
    std::vector<std::string> notes;
    auto fault = UnpackImage(a, unpacked, notes);
    ASSERT_FALSE(fault) << *fault;
    EXPECT_EQ(notes.size(), c.Packing ? 0u : 1u);
    Packed second = PackSource(unpacked, c.Packing);
    ASSERT_EQ(second.Packed.Raw.size(), RawImageSize);
    DocumentImage b = BindRawImage(second.Packed.Raw.data());

    for (std::size_t offset = 0; offset < HeaderSize; ++offset) {
        if (offset >= LineStartOffset(1) && offset < SectionCountOffset)
            continue;
        ASSERT_EQ(a.Header[offset], b.Header[offset]) << "header byte " << offset;
    }
    ASSERT_EQ(LineCount(a), LineCount(b));
    LineBuffer lineA, lineB;
    for (std::uint16_t n = 1; n <= LineCount(a); ++n) {
        ExpandLine(a, n, lineA, true);
        ExpandLine(b, n, lineB, true);
        ASSERT_EQ(lineA.View(), lineB.View()) << "line " << n;
    }
    // And a source written from the second image is the same text again.
    std::string again;
    ASSERT_FALSE(UnpackImage(b, again, notes));
    EXPECT_EQ(again, unpacked);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, UnpackRoundTrip,
    ::testing::Values(RoundTrip{"EveryDirective", std::string(EveryDirective), "", true},
                      RoundTrip{"EveryDirectiveNotPacked", WithoutVisibleTildes(), "", false},
                      RoundTrip{"BuiltInGuide", "", TOME_SOURCE_DIR "/docs/guide.tome", true},
                      RoundTrip{"Gpl3", "", TOME_SOURCE_DIR "/bench/data/GPL-3", true}),
    [](const ::testing::TestParamInfo<RoundTrip>& param) { return param.param.Name; });

// The source is written in the same form as a hand-written one: directives first, each
// section line where its section starts, braces doubled only where they must be.
TEST(UnpackImage, WritesTheSourceAsAnAuthorWould) {
    Packed packed = PackSource(std::string(EveryDirective), true);
    std::string unpacked;
    std::vector<std::string> notes;
    ASSERT_FALSE(UnpackImage(BindRawImage(packed.Packed.Raw.data()), unpacked, notes));
    // The author's text again, but for braces doubled where they need not be.
    std::string expected(EveryDirective);
    constexpr std::string_view overDoubled = "braces: {{ {{b} {{{{ ";
    expected.replace(expected.find(overDoubled), overDoubled.size(), "braces: { {{b} {{{ ");
    EXPECT_EQ(unpacked, expected);
}

// Images that no source can give: a byte that means something in a line standing as a
// character, and header fields outside what the directives take.
struct Inexpressible {
    std::string Name;
    test::DocumentPlan Plan;
    std::string Fault;
    std::size_t PokeOffset = 0; // a header byte set after building, when not 0
    std::uint8_t PokeValue = 0;
};

test::DocumentPlan Plan(std::vector<std::string> phrases, std::vector<std::string> lines) {
    test::DocumentPlan plan;
    plan.Phrases = std::move(phrases);
    plan.Lines = std::move(lines);
    return plan;
}

std::vector<Inexpressible> InexpressibleCases() {
    std::vector<Inexpressible> cases = {
        {"TabInAPhrase", Plan({"a\tb"}, {"fine", "x\x7Fy"}),
         "line 2: byte 9 stands as a character in a phrase, and the source format has no way "
         "to write it there"},
        {"StyleCodeInAPhrase", Plan({"\x06!"}, {"\x7F"}),
         "line 1: byte 6 stands as a character in a phrase"},
        {"ByteZero", Plan({}, {"ok", "ok", std::string("a\0b", 3)}), "line 3: byte 0 stands"},
    };
    test::DocumentPlan blank = Plan({}, {"text"});
    blank.Title = " padded";
    cases.push_back({"TitleWithABlankInFront", blank, "the title begins or ends with a blank"});
    test::DocumentPlan scheme = Plan({}, {"text"});
    scheme.Scheme = 19;
    cases.push_back({"SchemeAbove18", scheme, "the colour scheme is 19"});
    test::DocumentPlan rights = Plan({}, {"text"});
    rights.OutputRights = 7;
    cases.push_back({"UnknownOutputRights", rights, "the output rights are 7"});
    test::DocumentPlan label = Plan({}, {"one", "two"});
    label.Labels = {"A", ""};
    label.Sections = {1, 2};
    cases.push_back({"EmptyMenuLabel", label, "menu entry 2 has an empty label"});
    cases.push_back({"TitleLongerThanItsField", Plan({}, {"text"}),
                     "the title is 31 characters long; the limit is 30", TitleOffset, 31});
    test::DocumentPlan longLabel = Plan({}, {"one"});
    longLabel.Labels = {"A"};
    longLabel.Sections = {1};
    cases.push_back({"LabelLongerThanItsField", longLabel,
                     "the label of menu entry 1 is 200 characters long; the limit is 40",
                     MenuLabelOffset(1), 200});
    return cases;
}

void PrintTo(const Inexpressible& c, std::ostream* out) {
    *out << c.Name;
}

class UnpackRefuses : public ::testing::TestWithParam<Inexpressible> {};

TEST_P(UnpackRefuses, NamesWhatCannotBeWrittenAndWritesNothing) {
    const Inexpressible& c = GetParam();
    test::TestImage image = test::BuildImage(c.Plan);
    if (c.PokeOffset != 0)
        image.Raw[c.PokeOffset] = c.PokeValue; // the header comes first in the raw image
    std::string source = "left over";
    std::vector<std::string> notes;
    auto fault = UnpackImage(image.Image, source, notes);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->rfind(c.Fault, 0), 0u) << *fault;
    EXPECT_EQ(source, "");
}

INSTANTIATE_TEST_SUITE_P(Images, UnpackRefuses, ::testing::ValuesIn(InexpressibleCases()),
                         [](const ::testing::TestParamInfo<Inexpressible>& param) {
                             return param.param.Name;
                         });

// A tilde and a brace inside a phrase show as characters and are written as such; a
// phrase's bytes above 127 make a literal line; the line's own tilde is the hidden mark.
TEST(UnpackImage, PhraseCharactersThatCanBeWritten) {
    test::TestImage image =
        test::BuildImage(Plan({"{b}", "\xC9\xCD", "~"}, {"\x7F and \x80\x80 \x81~!"}));
    std::string source;
    std::vector<std::string> notes;
    ASSERT_FALSE(UnpackImage(image.Image, source, notes));
    EXPECT_EQ(source.substr(source.find("1\n", source.find("@menu-style")) + 2),
              "{{b} and ╔═╔═ ~{~}!\n");
}

} // namespace
} // namespace tome
