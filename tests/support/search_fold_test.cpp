#include "support/search_fold.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tome {
namespace {

std::string Folded(std::string_view text) {
    FoldedText folded;
    FoldForSearch(text, folded);
    return folded.Text;
}

TEST(FoldForSearch, ComposesAndFoldsCase) {
    struct Case {
        const char* Text;
        const char* Folded;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ 09", "abcdefghijklmnopqrstuvwxyz@[`{ 09"},
        {"ÉTÉ", "été"},
        {"ПРИВЕТ", "привет"},
        {"Straße", "strasse"},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
        {"σίσυφος", "σίσυφοσ"},
        {"e\u0301", "\u00e9"},
        {"a\u0301\u0323", "\u1ea1\u0301"}, // marks in canonical order, then composed
        {"\u0130", "i\u0307"},             // Turkish dotted capital I: i and a dot above
        {"\u0131", "\u0131"},              // dotless i stays as it is
        {"\ufb01", "fi"},
        {"ＡＢＣ", "ａｂｃ"},
        {"東京タワー", "東京タワー"},
        {"\U0001F355\u2764\uFE0F", "\U0001F355\u2764\uFE0F"},
        {"a\xff"
         "b\xc3",
         "a\uFFFDb\uFFFD"},
        {"\x01\t\x7f", "\x01\t\x7f"},
        // Wide tone marks begin characters on the screen, but canonical order takes the whole
        // run of marks: the mark of the lower class goes first.
        {"\u302F\u302F\u032F", "\u032F\u302F\u302F"},
        {"x\u302F\u302F\u032F", "x\u032F\u302F\u302F"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Folded(c.Text), c.Folded) << c.Text;
        EXPECT_EQ(Folded(c.Folded), c.Folded) << c.Text; // folding again changes nothing
    }
}

// A buffer reused for a shorter text, or a text that folds longer than it is, holds exactly
// the new folded form.
TEST(FoldForSearch, ReusedBuffersHoldTheNewText) {
    FoldedText folded;
    FoldForSearch("a long line of ASCII text, long enough", folded);
    FoldForSearch("ßßßß", folded);
    EXPECT_EQ(folded.Text, "ssssssss");
    EXPECT_EQ(folded.Pieces.size(), 4u);
    FoldForSearch("ABC", folded);
    EXPECT_EQ(folded.Text, "abc");
    EXPECT_TRUE(folded.Pieces.empty()); // ASCII maps one to one, with no pieces
}

// Cases of a search: the line with the characters the match covers in brackets (none when
// the key finds nothing), and the key.
struct FindCase {
    const char* Marked;
    const char* Key;
};

void CheckFind(const FindCase& c) {
    std::string marked = c.Marked;
    std::optional<ByteRange> expected;
    std::size_t open = marked.find('[');
    if (open != std::string::npos) {
        std::size_t close = marked.find(']');
        expected = ByteRange{open, close - 1};
        marked.erase(close, 1);
        marked.erase(open, 1);
    }
    FoldedText key, scratch;
    FoldForSearch(c.Key, key);
    std::optional<ByteRange> found = FindFolded(marked, key, scratch);
    ASSERT_EQ(found.has_value(), expected.has_value()) << c.Marked << " / " << c.Key;
    if (expected) {
        EXPECT_EQ(found->Begin, expected->Begin) << c.Marked << " / " << c.Key;
        EXPECT_EQ(found->End, expected->End) << c.Marked << " / " << c.Key;
    }
}

TEST(FindFolded, FindsWhatFoldsAlike) {
    const FindCase cases[] = {
        {"[été]", "ÉTÉ"},
        {"Он сказал [привет]!", "ПРИВЕТ"},
        {"die [Straße]", "STRASSE"},
        {"[ΣΊΣΥΦΟΣ]", "σίσυφος"},
        {"[σίσυφος]", "ΣΊΣΥΦΟΣ"},
        {"caf[e\u0301] noir", "é"},
        {"caf[é] noir", "e\u0301"},
        {"[a\u0301\u0323]", "A\u0323\u0301"},
        {"[İstanbul]", "İSTANBUL"},
        {"[İstanbul]", "i\u0307stanbul"},
        {"[ＡＢＣ]", "ａｂｃ"},
        {"東京[タワー]です", "タワー"},
        {"The Quick Brown [FOX jumps] over", "fox JUMPS"},
        {"[abc]def", "ABC"},
        {"def[abc]", "abc"},
        {"ab[c]", "C"},
        {"[\u0301]a", "\u0301"}, // a mark that begins the line is a character of its own
    };
    for (const FindCase& c : cases)
        CheckFind(c);
}

// A match that begins or ends inside one character's folded form covers that character, and
// counts when it falls between the characters of the folded form: ß folds to two letters, the
// ligature to two, but the dotted I to a letter and its mark, and é to one letter.
TEST(FindFolded, PartOfAFoldedCharacter) {
    const FindCase cases[] = {
        {"Ma[ß]", "s"},
        {"Ma[ß]", "SS"},
        {"die [Straß]e", "strass"},
        {"a[ßß]b", "sss"},
        {"[ﬁ]ne", "f"},
        {"[ﬁne]", "FINE"},
        {"İstanbul", "istanbul"},
        {"İ", "i"},
        {"ı", "I"},
        {"café", "e"},
        {"café [e]t", "e"},
        {"q\u0303", "q"},
        {"[q\u0303]", "Q\u0303"},
    };
    for (const FindCase& c : cases)
        CheckFind(c);
}

// The marked bytes are whole characters as the screen shows them: an emoji with its variation
// selector, one of a joined sequence with its joiner.
TEST(FindFolded, CoversWholeCharacters) {
    const FindCase cases[] = {
        {"I [\u2764\uFE0F] you", "\u2764"},
        {"I [\u2764\uFE0F] you", "\u2764\uFE0F"},
        {"slice: [\U0001F355]", "\U0001F355"},
        {"\U0001F468\u200D[\U0001F469\u200D]\U0001F467", "\U0001F469"},
        {"x[\u0927\u093F]", "\u0927\u093F"},
        // A wide tone mark begins a character on the screen, but canonical order moves the
        // mark after it to the letter before: the run is found with its letter.
        {"a [x\u302F\u031D]", "X\u031D\u302F"},
    };
    for (const FindCase& c : cases)
        CheckFind(c);
}

TEST(FindFolded, FindsNothingItShouldNot) {
    const FindCase cases[] = {
        {"ab", "abc"},              // a key longer than the line
        {"abc", ""},                // an empty key
        {"", "a"},                  // an empty line
        {"\u0927\u093F", "\u0927"}, // a letter without its vowel sign
    };
    for (const FindCase& c : cases)
        CheckFind(c);
}

// Bytes that are no UTF-8 fold as U+FFFD, each byte a character of its own; so does a key.
TEST(FindFolded, BytesThatAreNoUtf8) {
    const FindCase cases[] = {
        {"a\xff"
         "b[c]",
         "C"},
        {"a[\xff]b", "\uFFFD"},
        {"[x]\xc3", "X"},
        {"[\xe2]\x82z", "\uFFFD"},
        {"[\xe2\x82]z", "\uFFFD\uFFFD"},
        {"[\xf0\x9f\x98]", "\xf0\x9f\x98"},
        {"\xf0\x9f\x98", "\U0001F600"},
    };
    for (const FindCase& c : cases)
        CheckFind(c);
}

TEST(FindFolded, FromAByteOfTheLine) {
    FoldedText key, scratch;
    FoldForSearch("SS", key);
    const std::string line = "ßa ßb ss";
    EXPECT_EQ(FindFolded(line, key, scratch, 0), (ByteRange{0, 2}));
    EXPECT_EQ(FindFolded(line, key, scratch, 1), (ByteRange{4, 6}));
    EXPECT_EQ(FindFolded(line, key, scratch, 4), (ByteRange{4, 6}));
    EXPECT_EQ(FindFolded(line, key, scratch, 5), (ByteRange{8, 10}));
    EXPECT_EQ(FindFolded(line, key, scratch, 9), std::nullopt);
    EXPECT_EQ(FindFolded(line, key, scratch, line.size()), std::nullopt);
}

TEST(OriginalRange, MapsFoldedBytesToWholeCharacters) {
    FoldedText folded;
    FoldForSearch("Straße!", folded); // folded "strasse!"
    EXPECT_EQ(OriginalRange(folded, {5, 6}), (ByteRange{4, 6}));
    EXPECT_EQ(OriginalRange(folded, {0, 5}), (ByteRange{0, 6}));
    EXPECT_EQ(OriginalRange(folded, {6, 8}), (ByteRange{6, 8}));
    EXPECT_EQ(FoldedOffset(folded, 4), 4u);
    EXPECT_EQ(FoldedOffset(folded, 6), 6u);
    EXPECT_EQ(FoldedOffset(folded, 7), 7u);
    EXPECT_EQ(FoldedOffset(folded, 8), 8u);
}

} // namespace
} // namespace tome
