/*
 * Packs hand-written documents, random text and the GPL, then checks sizes, limits and above all
 * that packed lines expand back to their text. The document tests go from source through MustRead
 * to PackDocument, bind the raw bytes as an image and read it through the line and header
 * accessors. The phrase tests work a level lower: ChoosePhrases picks phrases, BuildPhraseIndex
 * indexes them, and PackLine gives bytes that the test expands itself. Slot order ties the steps
 * together, since code FirstPhraseCode + c stands for phrase c.
 */
#include "document/document_image.h"
#include "document/line_access.h"
#include "packing/document_packer.h"
#include "packing/phrase_packer.h"
#include "packing/source_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace tome {
namespace {

// EXPECT is used because the ASSERT macros return without a value, which a function returning a
// document does not allow. A source that fails to read is reported here, and the calling test goes
// on with whatever the document holds. Warnings are collected and dropped.
SourceDocument MustRead(std::string_view source) {
    SourceDocument document;
    std::vector<Diagnostic> warnings;
    auto error = ReadSource("doc.tome", source, {}, document, warnings);
    EXPECT_FALSE(error) << (error ? error->Message : "");
    return document;
}

// A document with prose that packs, and every kind of element a line can hold.
constexpr std::string_view MixedSource =
    "@title Round trip\n"
    "@margin 3\n"
    "@heading Contents\n"
    "@info An info line\n"
    "@section First part\n"
    "╔══════════╗\n"
    "║ {b}Boxed{/b}  ║\n"
    "╚══════════╝\n"
    "☺ begins with byte one, so it must stay literal\n"
    "The reader shows the lines of the document, and the lines of the document\n"
    "are packed with phrases: the phrases of the document are chosen for it.\n"
    "\tA tab, a {i}style{/i}, a hidden{~}mark and a brace {{ in one line.\n"
    "A ~ that shows: http://example.org/~user/ and lt~obsolete.m4\n"
    "Café ~ ╔ and ~{~}~ beside accented letters, and a mark {~}\n"
    "@section Second part\n"
    "\n"
    "Byte 255 stays a character:\u00A0and so does a later ☺ byte one.\n"
    "{u}Underlined{/u} text and {b}bold{/b} text, and text that is neither.\n";

// Line numbers start at one and are cast to 16 bits, so n must not pass 65,535.
std::string Expand(const DocumentImage& image, std::size_t n, bool keepStyles) {
    LineBuffer line;
    ExpandLine(image, static_cast<std::uint16_t>(n), line, keepStyles);
    return line.Str();
}

// Has to drop the same codes that ExpandLine drops without styles, since the round trip compares
// the two results. The hidden mark is not in the list, because ShownText has already left it out.
std::string WithoutStyles(std::string text) {
    std::erase_if(
        text, [](char c) { return c == 3 || c == 4 || c == 5 || c == 6 || c == 16 || c == 17; });
    return text;
}

TEST(PackDocument, EveryLineExpandsBackToItsText) {
    std::string source(MixedSource);
    // Thirty nearly equal lines give the phrases something to repeat; with the 12 text lines of
    // MixedSource the document has 42. They come last, so the line numbers used below (1, 8 and 9)
    // do not move.
    for (int i = 0; i < 30; ++i)
        source += "Line " + std::to_string(i) +
                  " of the filler text repeats the words of the document.\n";
    SourceDocument document = MustRead(source);
    PackedDocument packed;
    ASSERT_FALSE(PackDocument(document, {}, packed));
    WritableImage image = BindRawImage(packed.Raw.data());
    std::string fault;
    ASSERT_TRUE(ValidateImage(image, fault)) << fault;
    // Stops the test on a mismatch, because the loop asks the image for every line the document
    // has.
    ASSERT_EQ(LineCount(image), document.Lines.size());
    for (std::size_t n = 1; n <= document.Lines.size(); ++n) {
        std::string shown = ShownText(document.Lines[n - 1].Bytes);
        EXPECT_EQ(Expand(image, n, true), shown) << "line " << n;
        EXPECT_EQ(Expand(image, n, false), WithoutStyles(shown)) << "line " << n;
    }
    EXPECT_LT(packed.BodyBytes, packed.TextBytes * 8 / 10);
    EXPECT_EQ(packed.LiteralLines, 4u);
    EXPECT_FALSE(VerifyPackedImage(packed.Raw, document));
    EXPECT_EQ(Expand(image, 8, false),
              "A ~ that shows: http://example.org/~user/ and lt~obsolete.m4");
    // In code page 437 the e acute is byte 82 and the box corner is C9, both in hex. The ~{~}~
    // shows as two tildes because the mark between them is hidden, and the mark at the end leaves
    // just the space before it.
    EXPECT_EQ(Expand(image, 9, false),
              "Caf\x82 ~ \xC9 and ~~ beside accented letters, and a mark ");
    // The tilde, the e acute and the box corner each have a one-character phrase at the end.
    EXPECT_EQ(packed.CharacterSlots, 3u);
    std::string slots;
    // One-character phrases take the last slots, so the three of them start at slot PhraseCount -
    // 3, counted from zero.
    for (std::size_t c = packed.PhraseCount - 3; c < packed.PhraseCount; ++c)
        slots += Phrase(image, static_cast<std::uint8_t>(FirstPhraseCode + c));
    EXPECT_EQ(slots, "~\x82\xC9");

    // Literal lines carry the mark, every other line starts with a character or a phrase.
    for (std::size_t n = 1; n <= document.Lines.size(); ++n) {
        std::uint8_t first = image.Body[LineStart(image, n)];
        bool literal = NeedsLiteralLine(document.Lines[n - 1].Bytes);
        // Comparing the two truth values checks both directions: a literal line without its mark
        // fails, and so does an ordinary line that starts with it.
        EXPECT_EQ(first == LiteralMark, literal) << "line " << n;
    }
    EXPECT_EQ(Expand(image, 1, true), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
}

// The GNU GPL version 3 packs smaller than the greedy choice alone packs it (17,156 body
// bytes, 0.4881 of the text): the swaps after it find slots that a better phrase fills.
TEST(PackDocument, SwapsBeatTheGreedyChoiceOnTheGpl) {
    // Binary mode stops any translation of line ends, so the text is the same bytes on every
    // platform.
    std::ifstream in(TOME_SOURCE_DIR "/bench/data/GPL-3", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened gives an empty text and stops the test here, not later at a
    // puzzling byte count.
    ASSERT_FALSE(text.str().empty());
    SourceDocument document = MustRead(text.str());
    PackedDocument packed;
    ASSERT_FALSE(PackDocument(document, {}, packed));
    EXPECT_EQ(packed.TextBytes, 35149u);
    // Cross-multiplied to stay in integers: 35,149 * 4,878 / 10,000 is 17,145.7, so the body may
    // take at most 17,145 bytes, 11 fewer than the greedy figure above.
    EXPECT_LT(packed.BodyBytes * 10000, packed.TextBytes * 4878) << packed.BodyBytes;
    EXPECT_FALSE(VerifyPackedImage(packed.Raw, document));
}

TEST(PackDocument, PhrasesHoldTwoToSixPlainCharacters) {
    std::string source;
    // The number runs from 0 to 6, so the 400 lines are seven different ones. A style code, the
    // mark and a tab stand right before letters that repeat, where a phrase that ignored the
    // character rule would pick them up.
    for (int i = 0; i < 400; ++i)
        source += "{b}{~}\tabcdefghij{/b} abcdefghij " + std::to_string(i % 7) + "\n";
    SourceDocument document = MustRead(source);
    PackedDocument packed;
    ASSERT_FALSE(PackDocument(document, {}, packed));
    WritableImage image = BindRawImage(packed.Raw.data());
    ASSERT_GT(packed.PhraseCount, 0u);
    EXPECT_LE(packed.PhraseCount, MaxPhraseCount);
    for (std::size_t c = 0; c < packed.PhraseCount; ++c) {
        std::string_view phrase = Phrase(image, static_cast<std::uint8_t>(FirstPhraseCode + c));
        // The lower bound holds because {~} is the hidden mark and this text has no visible tilde.
        // Visible tildes bring one-character phrases, which would fail here.
        EXPECT_GE(phrase.size(), ShortestPhrase);
        EXPECT_LE(phrase.size(), LongestPhrase);
        for (char ch : phrase)
            EXPECT_TRUE(IsPhraseCharacter(static_cast<std::uint8_t>(ch))) << phrase;
    }
    EXPECT_FALSE(VerifyPackedImage(packed.Raw, document));
}

// A visible tilde needs a phrase slot, and so does each byte above 127 of its line: the
// first line whose slots no longer fit, or any such line without packing, is refused, or
// with lossy gets "-" for its tildes.
TEST(PackDocument, VisibleTildesGoThroughPhraseSlots) {
    const std::string tilde(1, VisibleTilde);
    SourceDocument full;
    for (int b = FirstPhraseCode; b <= LastPhraseCode; ++b) // the last needs slot 129
        full.Lines.push_back({tilde + static_cast<char>(b), full.Lines.size() + 1});
    full.Lines.push_back({"\x01" + tilde, full.Lines.size() + 1}); // one more: byte 1 first

    struct Case {
        const char* What;
        SourceDocument Document;
        PackOptions Options;
        std::size_t ErrorLine; // 0: packs
        std::string LastLine;  // the last line as it shows after packing
    };
    SourceDocument plain;
    plain.Lines = {{"a" + tilde + "b", 1}, {"x", 2}};
    // The options are positional, packing first and lossy second; empty braces keep the defaults,
    // packing on and lossy off.
    const Case cases[] = {
        {"fits", plain, {}, 0, "x"},
        {"no packing", plain, {false, false}, 1, ""},
        {"no packing, lossy", plain, {false, true}, 0, "x"},
        {"slots run out", full, {}, 128, ""},
        {"slots run out, lossy", full, {true, true}, 0, "\x01-"},
    };
    // Taken by value because the table is const and FitVisibleTildes may put "-" in the document.
    // The image is then verified against the changed lines.
    for (Case c : cases) {
        SCOPED_TRACE(c.What);
        // Fitting runs before packing, and packing is tried only when fitting gave no error. An
        // error from either step counts as the refusal.
        std::optional<Diagnostic> error = FitVisibleTildes(c.Document, c.Options);
        PackedDocument packed;
        if (!error)
            error = PackDocument(c.Document, c.Options, packed);
        EXPECT_EQ(error ? error->Line : 0, c.ErrorLine);
        if (error)
            continue;
        EXPECT_FALSE(VerifyPackedImage(packed.Raw, c.Document));
        WritableImage image = BindRawImage(packed.Raw.data());
        EXPECT_EQ(Expand(image, c.Document.Lines.size(), true), c.LastLine);
        if (c.Options.Packing) {
            EXPECT_EQ(Expand(image, 1, true), ShownText(c.Document.Lines[0].Bytes));
        }
    }
}

TEST(PackDocument, HeaderFields) {
    SourceDocument document = MustRead("@title T\n@scheme 7\n@output print\n@menu-style 2\n"
                                       "@heading H1\n@heading H2\n@info I1\n"
                                       "@section One\na\n@section Two\nb\n@section\nc\n");
    PackedDocument packed;
    ASSERT_FALSE(PackDocument(document, {}, packed));
    WritableImage image = BindRawImage(packed.Raw.data());
    EXPECT_EQ(Title(image), "T");
    // A length byte and the single letter T use offsets 0 and 1 of the field, so offset 2 is the
    // first byte the title leaves unused.
    EXPECT_EQ(image.Header[TitleOffset + 2], 0x49); // the filler past the length
    EXPECT_EQ(SchemeNumber(image), 7);
    EXPECT_EQ(OutputRights(image), 1);
    EXPECT_EQ(MenuStyle(image), 2);
    EXPECT_EQ(HeadingCount(image), 2);
    EXPECT_EQ(MenuHeading(image, 2), "H2");
    EXPECT_EQ(InfoCount(image), 1);
    EXPECT_EQ(InfoLine(image, 1), "I1");
    EXPECT_EQ(SectionCount(image), 3);
    EXPECT_EQ(MenuCount(image), 2);
    EXPECT_EQ(MenuLabel(image, 2), "Two");
    EXPECT_EQ(SectionStart(image, 3), 3);
    EXPECT_TRUE(PackingOn(image));
    EXPECT_EQ(LineStart(image, 1), 0);
    // BodyBytes is also the index just past the last packed byte, so this reads the first unused
    // byte of the body, which must be a space.
    EXPECT_EQ(image.Body[packed.BodyBytes], ' ');
}

// With packing off, each line is stored as its code page bytes and a carriage return: 8 + 16 = 24
// bytes here. The first line gets no literal mark although it starts with byte one.
TEST(PackDocument, NoPackStoresLinesAsTheyStand) {
    SourceDocument document = MustRead("☺ and ⌂\nthe the the the\n");
    PackedDocument packed;
    ASSERT_FALSE(PackDocument(document, {false}, packed));
    WritableImage image = BindRawImage(packed.Raw.data());
    EXPECT_FALSE(PackingOn(image));
    EXPECT_EQ(packed.BodyBytes, packed.TextBytes);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(image.Body), packed.BodyBytes),
              "\x01 and \x7F\rthe the the the\r");
    EXPECT_FALSE(VerifyPackedImage(packed.Raw, document));
}

TEST(PackDocument, BodyOverflowNamesTheFirstLineThatDoesNotFit) {
    // 300 lines of 250 characters and a line end make 75,300 bytes for a body of 64,512. Stored as
    // they are, 257 such lines would fit; phrases shift that point, so the test asks only for a
    // line between 200 and 300.
    std::mt19937 random(7);
    std::string source = "@title Noise\n";
    for (int i = 0; i < 300; ++i) {
        std::string line;
        // The codes run from 33 to 125, which leaves out the space and the tilde.
        for (int k = 0; k < 250; ++k)
            line += static_cast<char>(' ' + 1 + random() % 93);
        // An @ in first place would make the line a directive.
        if (line[0] == '@')
            line[0] = 'x';
        source += line + "\n";
    }
    SourceDocument document = MustRead(source);
    PackedDocument packed;
    auto error = PackDocument(document, {}, packed);
    ASSERT_TRUE(error);
    EXPECT_GT(error->Line, 200u);
    EXPECT_LT(error->Line, 300u);
    EXPECT_NE(error->Message.find("; the body holds 64,512"), std::string::npos) << error->Message;
}

// The fewest bytes by trying every way of cutting the line.
std::size_t FewestBytes(std::string_view line, const std::vector<std::string>& phrases) {
    if (line.empty())
        return 0;
    // A character kept as it is costs one byte, and so does a phrase of any length. Taking one
    // character is always possible, so it sets the figure to beat. Every choice recurses on the
    // rest of the line, which is exponential and suits only short lines.
    std::size_t best = 1 + FewestBytes(line.substr(1), phrases);
    for (const std::string& phrase : phrases)
        if (line.starts_with(phrase))
            best = std::min(best, 1 + FewestBytes(line.substr(phrase.size()), phrases));
    return best;
}

TEST(PackLine, OptimalAndExpandsBack) {
    // The phrases overlap so that taking the longest match first can lose. For "abab a" that gives
    // "abab", a space and "a", three bytes, while "aba" and "b a" take two.
    std::vector<std::string> phrases = {"ab", "ba", "aba", "b a", "  ", "abab", "a a a"};
    PhraseIndex index = BuildPhraseIndex(phrases);
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        std::string line;
        // Lengths run from 0 to 13: the empty line is covered, and FewestBytes stays quick.
        for (std::size_t k = random() % 14; k > 0; --k)
            line += "ab "[random() % 3];
        std::string packed = PackLine(line, index);
        EXPECT_EQ(packed.size(), FewestBytes(line, phrases)) << "'" << line << "'";
        // PackedSize must agree with the length PackLine really produces, or choices based on the
        // size would be wrong.
        EXPECT_EQ(PackedSize(line, index), packed.size());
        std::string expanded;
        // Undoes the packing by hand. The letters and the space lie below FirstPhraseCode and
        // stand for themselves; a higher byte less that base is the index of its phrase.
        for (char c : packed) {
            auto b = static_cast<std::uint8_t>(c);
            expanded += b >= FirstPhraseCode ? phrases[b - FirstPhraseCode] : std::string(1, c);
        }
        EXPECT_EQ(expanded, line);
    }
}

TEST(ChoosePhrases, PacksRepeatedProseWell) {
    std::vector<std::string> text;
    // The repeated part is 48 characters, so phrases of six can bring it down to 8 bytes. The
    // number adds about 2.5 digits on average, giving roughly 10.5 bytes for 50.5, well under the
    // quarter tested below.
    for (int i = 0; i < 200; ++i)
        text.push_back("the license covers the software and the program " + std::to_string(i));
    std::vector<std::string_view> lines(text.begin(), text.end());
    std::vector<std::string> phrases = ChoosePhrases(lines);
    EXPECT_LE(phrases.size(), MaxPhraseCount);
    PhraseIndex index = BuildPhraseIndex(phrases);
    std::size_t before = 0, after = 0;
    for (std::string_view line : lines) {
        before += line.size();
        after += PackLine(line, index).size();
    }
    EXPECT_LT(after * 4, before); // six-character phrases can take this to about a fifth
    // No lines and no slots are both valid requests, and each gives an empty list.
    EXPECT_TRUE(ChoosePhrases({}).empty());
    EXPECT_TRUE(ChoosePhrases(lines, 0).empty());
}

// The quick choice (a document shown, not packed) packs the GPL within a few per cent of the
// full choice, and every line it packs expands back to its text.
TEST(PackDocument, TheQuickChoiceOfPhrasesStillPacksWell) {
    std::ifstream in(TOME_SOURCE_DIR "/bench/data/GPL-3", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SourceDocument document = MustRead(text.str());
    PackedDocument full, quick;
    ASSERT_FALSE(PackDocument(document, {}, full));
    PackOptions options;
    options.QuickPhrases = true;
    ASSERT_FALSE(PackDocument(document, options, quick));
    EXPECT_FALSE(VerifyPackedImage(quick.Raw, document));
    // A loose bound: the full choice stays below 49 per cent on the same text.
    EXPECT_LT(quick.BodyBytes, quick.TextBytes * 7 / 10) << quick.BodyBytes;
    // Strictly larger, which shows that the option took effect and the two packings differ.
    EXPECT_GT(quick.BodyBytes, full.BodyBytes);
    EXPECT_EQ(quick.PhraseCount, MaxPhraseCount);
}

TEST(ChoosePhrases, TextWithHardlyARepeat) {
    // Almost every substring is new: about five candidates for each of the 16,000 bytes.
    std::mt19937 random(3);
    std::vector<std::string> text(64);
    for (std::string& line : text)
        for (int k = 0; k < 250; ++k)
            line += static_cast<char>(33 + random() % 93);
    std::vector<std::string_view> lines(text.begin(), text.end());
    std::vector<std::string> phrases = ChoosePhrases(lines);
    // All slots are filled even here: 93 characters form 8,649 different pairs, while the lines
    // have 15,936 places for a pair, so some pairs must repeat.
    EXPECT_EQ(phrases.size(), MaxPhraseCount);
    PhraseIndex index = BuildPhraseIndex(phrases);
    // A character outside any phrase costs the one byte it had before, so packing must not
    // lengthen a line.
    for (std::string_view line : lines)
        EXPECT_LE(PackLine(line, index).size(), line.size());
}

// Inputs that strain the choice and the later swaps of phrases: repeats that overlap, lines
// of one character, bytes no phrase may hold (tab, style codes, the mark) between the words,
// fewer slots than phrases worth having, prose where many phrases compete.
struct ChoiceCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters
    // and digits, as GoogleTest requires of such names.
    std::string Name;
    std::vector<std::string> Lines;
    // The number of slots ChoosePhrases may fill; a case that sets nothing gets all of them.
    std::size_t MaxPhrases = MaxPhraseCount;
};

// Lines of random words, each at least width characters long. A word is added while the line is
// still short, so the longest word (8) with ", " can carry it up to 9 characters past width.
std::vector<std::string> Prose(std::size_t count, unsigned seed, std::size_t width) {
    const std::vector<std::string> words = {
        "the",     "license", "program", "software", "covered", "work",  "of",    "and",  "to",
        "you",     "any",     "that",    "this",     "or",      "under", "terms", "a",    "is",
        "copies",  "source",  "code",    "modify",   "convey",  "such",  "by",    "may",  "for",
        "General", "Public",  "License", "version",  "rights",  "not",   "with",  "each", "in"};
    std::mt19937 random(seed);
    std::vector<std::string> lines(count);
    for (std::string& line : lines) {
        while (line.size() < width)
            line += words[random() % words.size()] + (random() % 9 == 0 ? ", " : " ");
    }
    return lines;
}

std::vector<ChoiceCase> ChoiceCases() {
    std::vector<ChoiceCase> cases;
    cases.push_back({"OneRepeatedCharacter", {}});
    // Lengths step by three and wrap at 70: 0, 3, up to 69, then 2, 5, up to 47. Runs of one
    // character offer overlapping places for the same phrase, and they cannot all be used at once.
    for (std::size_t n = 0; n < 40; ++n)
        cases.back().Lines.push_back(std::string(n * 3 % 70, 'a'));
    cases.push_back({"OverlappingRepeats", {}});
    for (int n = 0; n < 30; ++n)
        cases.back().Lines.push_back(n % 2 ? "abababababababab" : "abcabcabcabcab ababab");
    cases.push_back({"SameLineManyTimes",
                     std::vector<std::string>(300, "the license covers the program, and you")});
    cases.push_back({"BytesNoPhraseHolds", {}});
    // Style codes, a tab and the ~ mark cut the words apart, so a phrase has to end before each of
    // them.
    for (int n = 0; n < 60; ++n)
        cases.back().Lines.push_back("the\tlicense \x03the\x04 license\x10, \x11the ~" +
                                     std::to_string(n) + " the license");
    cases.push_back({"EmptyAndShortLines", {"", "a", "ab", "ab", "abc", "", "b", "ab"}});
    // Five slots for prose that could use many more, so the limit itself decides which phrases
    // stay.
    cases.push_back({"FewerSlots", Prose(150, 5, 60), 5});
    cases.push_back({"LongLines", Prose(40, 7, 250)});
    cases.push_back({"ProseWithManyRivals", Prose(400, 9, 70)});
    return cases;
}

class ChoosePhrasesTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoosePhrasesTable, DistinctPhrasesThatPackBackToTheText) {
    const ChoiceCase& c = GetParam();
    // The views point into the strings of the test parameter, which outlives the test body.
    std::vector<std::string_view> lines(c.Lines.begin(), c.Lines.end());
    std::vector<std::string> phrases = ChoosePhrases(lines, c.MaxPhrases);
    EXPECT_LE(phrases.size(), c.MaxPhrases);
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        EXPECT_GE(phrases[i].size(), ShortestPhrase) << phrases[i];
        EXPECT_LE(phrases[i].size(), LongestPhrase) << phrases[i];
        for (char ch : phrases[i])
            EXPECT_TRUE(IsPhraseCharacter(static_cast<std::uint8_t>(ch))) << phrases[i];
        // Compares each pair of slots once. A phrase held twice would waste a slot, as either code
        // expands to the same text.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(phrases[i], phrases[j]) << "slots " << j << " and " << i;
    }
    PhraseIndex index = BuildPhraseIndex(phrases);
    for (std::string_view line : lines) {
        std::string packed = PackLine(line, index);
        EXPECT_EQ(packed.size(), PackedSize(line, index));
        std::string expanded;
        for (char ch : packed) {
            auto b = static_cast<std::uint8_t>(ch);
            // at() throws for a code beyond the chosen phrases, so a bad code fails the test and
            // does not read past the vector.
            expanded += b >= FirstPhraseCode ? phrases.at(b - FirstPhraseCode) : std::string(1, ch);
        }
        EXPECT_EQ(expanded, line);
    }
    // The same lines give the same phrases in the same slots.
    EXPECT_EQ(ChoosePhrases(lines, c.MaxPhrases), phrases);
}

// The generator takes the case's Name as the suffix, so a failure shows which input it was and not
// just an index.
INSTANTIATE_TEST_SUITE_P(Inputs, ChoosePhrasesTable, ::testing::ValuesIn(ChoiceCases()),
                         [](const auto& param) { return param.param.Name; });

} // namespace
} // namespace tome
