/*
 * Checks that Markdown nested, widened or lengthened far past ordinary use is still read with its
 * words kept, its lines within the capacity and its step count growing about in line with its
 * size. Most tests build their text by repetition, read it with ReadMarkdown, and look at the
 * stored lines or the counts. The BoundMarkdown tests run only the pass that escapes delimiters,
 * which changes its string in place, and compare it with the input. Two parameterised suites share
 * one word check, which searches forward only, so expected words must be listed in the order in
 * which they are laid out.
 */
#include "document/document_image.h"
#include "packing/markdown_bounds.h"
#include "packing/markdown_reader.h"
#include "packing/markdown_walk.h"

#include "fixture/repeated_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tome {
namespace {

using test::Times;

// The stored lines as one text of their characters: style codes left out, lines joined by
// blanks.
std::string PlainText(const SourceDocument& document) {
    std::string out;
    for (const DocumentLine& line : document.Lines) {
        for (char c : line.Bytes) {
            // Where char is signed, bytes from 0x80 up would compare as negative numbers without
            // this cast.
            auto byte = static_cast<std::uint8_t>(c);
            if (byte != BoldOn && byte != BoldOff && byte != ItalicOn && byte != ItalicOff &&
                byte != UnderlineOn && byte != UnderlineOff)
                out += c;
        }
        // The blank also follows the last line. A phrase wrapped at a blank is therefore still
        // found, while a word broken in the middle gets a blank inside it and is not. The search
        // in LongParagraph needs the closing blank too.
        out += ' ';
    }
    return out;
}

TEST(LineAt, EndsAtTheFirstLineEndWhereverItStands) {
    // Lines of every length up to past two words of eight bytes, from two starts.
    for (std::size_t start : {0u, 3u})
        for (std::size_t length = 0; length <= 20; ++length)
            for (std::string_view end : {"\n", "\r", "\r\n", "\n\r", ""}) {
                SCOPED_TRACE(std::to_string(start) + " " + std::to_string(length) + " " +
                             std::to_string(end.size()));
                // The characters before start are the same as those of the line, so a scan that
                // began at 0 would give a line too long: start 3 and length 5 make eight letters,
                // of which five are expected.
                std::string text = Times("a", start + length) + std::string(end);
                std::size_t next = 0;
                EXPECT_EQ(markdown::LineAt(text, start, next), Times("a", length));
                // A line feed followed by a carriage return is two line ends, not one. With start
                // 3, length 5 and that ending, the text has 10 bytes and next must be 9, where an
                // empty line begins.
                EXPECT_EQ(next, text.size() - (end == "\n\r" ? 1 : 0));
                text += "b\n";
                // Text after the line end must not change the result. Only with the empty ending
                // does the b join the line, as nothing stands between them.
                EXPECT_EQ(markdown::LineAt(text, start, next),
                          end.empty() ? Times("a", length) + "b" : Times("a", length));
            }
}

// One input for ExpectEveryWordWithinTheLine, used by both DeepNesting and PastTheParserLimits.
struct DeepCase {
    std::string Name;
    std::string Markdown;
    std::vector<std::string> Words; // each must come out whole, in this order
};

// GoogleTest prints a parameter through this operator, so a failure shows the short name and not
// an input of many thousand bytes.
std::ostream& operator<<(std::ostream& out, const DeepCase& c) {
    return out << c.Name;
}

// Reads c and expects its words whole and in order, no line cut or past the line capacity.
void ExpectEveryWordWithinTheLine(const DeepCase& c) {
    SourceDocument document;
    MarkdownCounts counts;
    std::optional<Diagnostic> error = ReadMarkdown("deep.md", c.Markdown, {}, document, counts);
    ASSERT_FALSE(error) << error->Message;
    // The word search alone could miss a cut that falls outside the expected words, so the
    // reader's own count must be zero as well.
    EXPECT_EQ(counts.CutLines, 0u);
    std::string text = PlainText(document);
    std::size_t at = 0;
    for (const std::string& word : c.Words) {
        // Starting after the previous match is what checks the order, and it makes a word listed
        // twice need two places in the text.
        std::size_t found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word;
        at = found + word.size();
    }
    for (const DocumentLine& line : document.Lines)
        EXPECT_LE(ExpandedWidth(line.Bytes), LineCapacity);
}

class DeepNesting : public ::testing::TestWithParam<DeepCase> {};

// Nesting far past the limits is laid out at the last level: no crash, no word lost or cut.
TEST_P(DeepNesting, KeepsEveryWordWithinTheLine) {
    ExpectEveryWordWithinTheLine(GetParam());
}

// The case below puts this run on three lines. The middle one has no text, so it ends the first
// paragraph and alpha and beta are laid out separately at the same depth.
const std::string Quotes = Times(">", 18073);

// The words are given as laid out, not as written: a link's address follows its text in angle
// brackets, and an image's text follows "[image: ". One match per entry is enough, so the 80
// nested task items need a single "[x] " before alpha.
INSTANTIATE_TEST_SUITE_P(
    Markdown, DeepNesting,
    ::testing::Values(
        DeepCase{
            "Quotes", Quotes + " alpha\n" + Quotes + "\n" + Quotes + " beta\n", {"alpha", "beta"}},
        DeepCase{"ListItems", Times("- ", 11141) + "alpha\n", {"alpha"}},
        DeepCase{"OrderedListsWithWideNumbers",
                 Times("123456789. ", 60) + "alpha beta\n\n" + "after\n",
                 {"alpha beta", "after"}},
        DeepCase{"TaskItems", Times("- [x] ", 80) + "alpha\n", {"[x] ", "alpha"}},
        DeepCase{"QuotesAndListsInTurn", Times("> - ", 6000) + "alpha\n", {"alpha"}},
        DeepCase{"Emphasis", Times("*", 29055) + "alpha" + Times("*", 29055) + "\n", {"alpha"}},
        DeepCase{"StrongAndStruck",
                 Times("**a ~~b ", 3000) + "alpha" + Times(" c~~ d**", 3000) + " beta\n",
                 {"a b a b", "alpha", "c d c d", "beta"}},
        DeepCase{"Images",
                 Times("![", 3000) + "alpha" + Times("](i)", 3000) + "\n",
                 {"[image: ", "alpha", "]"}},
        DeepCase{"LinkInsideDeepEmphasis",
                 Times("*", 400) + "[alpha](http://b.example) <http://c.example>" +
                     Times("*", 400) + "\n",
                 {"alpha <http://b.example>", "http://c.example"}},
        DeepCase{"DeepQuoteWithAListAndCode",
                 Times(">", 300) + " - one\n" + Times(">", 300) + " - two\n" + Times(">", 300) +
                     "\n" + Times(">", 300) + "     code\n",
                 {"one", "two", "code"}}));

// This plain test can share the fixture's name because the instantiated cases run under the prefix
// Markdown/, which makes them a different suite.
TEST(DeepNesting, QuotesPastTheLimitStayAtTheLastLevel) {
    SourceDocument document;
    MarkdownCounts counts;
    ASSERT_FALSE(ReadMarkdown("deep.md", Times(">", 300) + " alpha\n", {}, document, counts));
    ASSERT_EQ(document.Lines.size(), 1u);
    std::string bar = "\xB3 "; // │ in code page 437
    // Comparing the whole line rules out extra bars: of the 300 markers the first MaxBlockDepth
    // draw one bar each, and the rest draw nothing but must not swallow the text.
    EXPECT_EQ(document.Lines[0].Bytes, Times(bar, markdown::MaxBlockDepth) + "alpha");
}

TEST(DeepNesting, TightListPastTheLimitKeepsItsItemsTogether) {
    SourceDocument document;
    MarkdownCounts counts;
    std::string deep = Times(">", 150);
    ASSERT_FALSE(
        ReadMarkdown("deep.md", deep + " - one\n" + deep + " - two\n", {}, document, counts));
    // Exactly two lines means that no blank line was put between the items, so the list still
    // counts as tight beyond the limit.
    ASSERT_EQ(document.Lines.size(), 2u);
    EXPECT_TRUE(document.Lines[0].Bytes.ends_with("one"));
    EXPECT_TRUE(document.Lines[1].Bytes.ends_with("two"));
}

// Markdown is a function because the test needs the same shape at two sizes. Its text must itself
// grow about in proportion to n, or the ratio would measure the input and not the reader.
struct GrowthCase {
    std::string Name;
    std::function<std::string(std::size_t)> Markdown; // the input for size n
};

std::ostream& operator<<(std::ostream& out, const GrowthCase& c) {
    return out << c.Name;
}

class LinearWork : public ::testing::TestWithParam<GrowthCase> {};

// Work is measured by the reader's step count and not by time, so the outcome does not depend on
// the speed or load of the machine.
std::size_t Steps(const std::string& markdown) {
    SourceDocument document;
    MarkdownCounts counts;
    // Inputs past the document's line limit are an error after the walk, which still counts.
    ReadMarkdown("big.md", markdown, {}, document, counts);
    return counts.Steps;
}

// Twice the input takes at most about twice the steps.
TEST_P(LinearWork, TwiceTheInputTakesAboutTwiceTheSteps) {
    const GrowthCase& c = GetParam();
    std::size_t n = 2000;
    std::size_t once = Steps(c.Markdown(n)), twice = Steps(c.Markdown(2 * n));
    // With a count of zero for both sizes the comparison below would hold without showing
    // anything.
    ASSERT_GT(once, 0u);
    // The bound is 2.25 times, leaving an eighth over for fixed costs. Multiplying first matters,
    // since 9 / 4 alone is 2 in integers. From 8000 steps, up to 18000 pass, while quadratic work
    // would take about 32000.
    EXPECT_LE(twice, once * 9 / 4) << once << " then " << twice;
}

INSTANTIATE_TEST_SUITE_P(
    Markdown, LinearWork,
    ::testing::Values(
        GrowthCase{"CodeSpansOnOneLine", [](std::size_t n) { return Times("`a` ", n) + "\n"; }},
        GrowthCase{"LinksOnOneLine", [](std::size_t n) { return Times("[a](b) *c* ", n) + "\n"; }},
        GrowthCase{"TableColumns",
                   [](std::size_t n) {
                       // Header and delimiter row must have the same number of cells to form a
                       // table, so the three rows all take n.
                       return "|" + Times(" abc |", n) + "\n|" + Times("---|", n) + "\n|" +
                              Times(" de fgh |", n) + "\n";
                   }},
        GrowthCase{"LongParagraph", [](std::size_t n) { return Times("word wordy\n", n); }},
        GrowthCase{"DeepQuoteWithParagraphs",
                   [](std::size_t n) {
                       // The number of paragraphs stays at 20 while the depth grows, which keeps
                       // the input linear in n: two runs of n markers for each paragraph. The bare
                       // run after the text separates one paragraph from the next.
                       std::string deep = Times(">", n);
                       std::string out;
                       for (int p = 0; p < 20; ++p)
                           out += deep + " para\n" + deep + "\n";
                       return out;
                   }},
        GrowthCase{"DeepEmphasis",
                   [](std::size_t n) { return Times("*", n) + "a" + Times("*", n) + "\n"; }},
        GrowthCase{"WideTableWithoutOuterPipes",
                   [](std::size_t n) {
                       // Each row has n + 1 cells, as the first stands before the repeated part
                       // and no pipe opens or closes the row.
                       return "a" + Times("|a", n) + "\n-" + Times("|-", n) + "\nb" +
                              Times("|b", n) + "\n";
                   }},
        GrowthCase{"WideLinesInAParagraph", [](std::size_t n) { return Times("a|", n) + "\n"; }},
        GrowthCase{"EmphasisThenLinks",
                   [](std::size_t n) { return Times("*c* ", n) + Times("[a](b) ", n) + "\n"; }},
        GrowthCase{"StruckTextAndImages",
                   [](std::size_t n) { return Times("~~s~~ ![i](j)\n", n); }},
        GrowthCase{"TagOpenersAmongEmphasisAndLinks",
                   [](std::size_t n) { return Times("<a *c* *d* [a](b) ", n) + "\n"; }},
        GrowthCase{"EmphasisInCodeSpansAndLinks",
                   [](std::size_t n) { return Times("`*c*` *d* [a](b) ", n) + "\n"; }},
        // Image openers left open, each passed over again as a link closes; enough of them
        // that both sizes are past the spare steps.
        GrowthCase{"ImageOpenersAndLinks",
                   [](std::size_t n) { return Times("![[]()", 4 * n) + "\n"; }},
        GrowthCase{
            "ImageOpenersThenLinks",
            [](std::size_t n) { return Times("![a ", 4 * n) + Times("[]() ", 4 * n) + "\n"; }},
        GrowthCase{"ImageOpenersAndReferenceLinks",
                   [](std::size_t n) { return "[x]: /u\n\n" + Times("![[x]", 4 * n) + "\n"; }},
        GrowthCase{"ImageOpenersAndLinksOnManyLines",
                   [](std::size_t n) { return Times("![[]()\n", 4 * n); }},
        GrowthCase{"ImageOpenersAmongEmphasisAndLinks",
                   [](std::size_t n) { return Times("![*[]() ", 4 * n) + "\n"; }}));

// Words made unique to one place: the word, its number, then z.
std::string Numbered(std::string_view word, std::size_t k) {
    // The closing z keeps one word from being found inside another: a1 is the start of a12, but
    // a1z does not occur in a12z.
    return std::string(word) + std::to_string(k) + "z";
}

// For two columns of h this gives "| h0z | h1z |" with outer pipes and " h0z | h1z" without, where
// the last cell gets no pipe.
std::string NumberedRow(std::string_view word, std::size_t columns, bool outerPipes) {
    std::string row = outerPipes ? "|" : "";
    for (std::size_t k = 0; k < columns; ++k)
        row += " " + Numbered(word, k) + (k + 1 < columns || outerPipes ? " |" : "");
    return row + "\n";
}

// The delimiter row follows the same rule for pipes as NumberedRow, so its cell count equals the
// header's: two columns give "|---|---|" or "---|---".
std::string WideTable(std::size_t columns, bool outerPipes) {
    std::string delimiters = outerPipes ? "|" : "";
    for (std::size_t k = 0; k < columns; ++k)
        delimiters += k + 1 < columns || outerPipes ? "---|" : "---";
    return NumberedRow("h", columns, outerPipes) + delimiters + "\n" +
           NumberedRow("b", columns, outerPipes);
}

// The number changes slowest: a, b and c with a count of 2 give a0z b0z c0z a1z b1z c1z, the order
// in which LinksAndEmphasis writes them.
std::vector<std::string> NumberedWords(const std::vector<std::string>& words, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < count; ++k)
        for (const std::string& word : words)
            out.push_back(Numbered(word, k));
    return out;
}

// The header words all come before the body words, as the rows do. A single NumberedWords call
// with both letters would alternate them and fail the forward search.
std::vector<std::string> TableWords(std::size_t columns) {
    std::vector<std::string> out = NumberedWords({"h"}, columns);
    for (const std::string& word : NumberedWords({"b"}, columns))
        out.push_back(word);
    return out;
}

// Everything goes on one line, and so into one paragraph, so that the delimiters add up against a
// single budget. A count of 1 gives "[a0z](b0z) *c0z* ".
std::string LinksAndEmphasis(std::size_t count) {
    std::string out;
    for (std::size_t k = 0; k < count; ++k)
        out += "[" + Numbered("a", k) + "](" + Numbered("b", k) + ") *" + Numbered("c", k) + "* ";
    return out + "\n";
}

// Image openers left open among links, each link's text and the words after it numbered.
std::string OpenImagesAndLinks(std::size_t count) {
    // The only closing bracket in each repeat belongs to the inner link, so the image opener
    // before it never finds its own.
    std::string out;
    for (std::size_t k = 0; k < count; ++k)
        out += "![[" + Numbered("a", k) + "](" + Numbered("b", k) + ") " + Numbered("c", k) + " ";
    return out + "\n";
}

class PastTheParserLimits : public ::testing::TestWithParam<DeepCase> {};

// Rows past the table limit and delimiters past the budget are kept as text: no word lost.
TEST_P(PastTheParserLimits, KeepsEveryWordWithinTheLine) {
    ExpectEveryWordWithinTheLine(GetParam());
}

// In the cases that go on after the budget, the last numbered word anchors the search behind the
// long run. The asterisks of *q* are expected as plain characters, since they are escaped there,
// while x*y*z and ![x] in code spans must show no added backslash.
INSTANTIATE_TEST_SUITE_P(
    Markdown, PastTheParserLimits,
    ::testing::Values(
        DeepCase{"WideTable", WideTable(300, true), TableWords(300)},
        DeepCase{"WideTableWithoutOuterPipes", WideTable(300, false), TableWords(300)},
        DeepCase{"LinksAndEmphasis", LinksAndEmphasis(3000), NumberedWords({"a", "b", "c"}, 3000)},
        DeepCase{"CodeSpanAfterTheBudget",
                 LinksAndEmphasis(3000) + "`x*y*z` <span>*q*</span>\n",
                 {Numbered("c", 2999), "x*y*z", "*q*"}},
        DeepCase{"OpenImagesAndLinks", OpenImagesAndLinks(8000), NumberedWords({"a", "c"}, 8000)},
        DeepCase{"ImagesAfterTheBudget",
                 OpenImagesAndLinks(8000) + "![alpha](i) `![x]` ![^beta]\n",
                 {Numbered("c", 7999), "alpha", "![x]", "![^beta]"}}));

// A table past the limit keeps its first cells as columns; the delimiter row is cut to match,
// whatever ends its lines.
TEST(PastTheParserLimits, WideTableKeepsItsFirstColumns) {
    for (std::string_view ending : {"\n", "\r\n", "\r"})
        for (bool outerPipes : {true, false}) {
            std::string table;
            // WideTable writes only line feeds, so replacing each one gives the same table with
            // the chosen ending on every row.
            for (char c : WideTable(100, outerPipes))
                table += c == '\n' ? std::string(ending) : std::string(1, c);
            SourceDocument document;
            MarkdownCounts counts;
            ASSERT_FALSE(ReadMarkdown("wide.md", table, {}, document, counts));
            ASSERT_FALSE(document.Lines.empty());
            const std::string& top = document.Lines[0].Bytes;
            // The top border has one such junction between neighbouring columns, so 5 columns
            // would show 4. The count thus tells how many columns were kept without reading the
            // cells.
            EXPECT_EQ(std::count(top.begin(), top.end(), '\xC2'), // ┬ in code page 437
                      static_cast<std::ptrdiff_t>(markdown::KeptTableColumns - 1))
                << outerPipes << " " << ending.size();
        }
}

// Within the limits the source goes to cmark-gfm as it is, so ordinary documents read as
// before; past them only the text past the limits changes.
TEST(BoundMarkdown, LeavesTextWithinTheLimitsAsItIs) {
    // Exactly MaxTableColumns columns is the widest table that must still pass unchanged.
    std::string table = WideTable(markdown::MaxTableColumns, true);
    std::string busy = Times("*a* [b](c) ", 100) + "\n";
    // Pipes and emphasis inside a fence are code, so they must neither count towards the limits
    // nor be escaped.
    std::string fenced = "```\n" + Times("|", 200) + "*a*\n```\n";
    std::string badges = Times("[![a](b)](c) ", 100) + "\n";
    std::string images = Times("![a](b) *c* [d](e) ", 100) + "\n";
    // The last three inputs show that a large number of one kind is not enough: 5000 strong words
    // or image openers with a single link stay as they are, while 3000 emphases with 3000 links in
    // the next test do not.
    for (const std::string& input :
         {table, busy, fenced, badges, images, Times("a_b ", 5000) + "\n",
          Times("**a** ", 5000) + "[b](c)\n", Times("![a ", 5000) + "[b](c)\n"}) {
        // BoundMarkdown changes the string it is given, so it works on a copy and the input stays
        // for the comparison.
        std::string text = input;
        markdown::MarkdownBounds bounds = markdown::BoundMarkdown(text);
        EXPECT_EQ(bounds.Escaped, 0u) << input.substr(0, 40);
        EXPECT_EQ(text, input);
    }
}

TEST(BoundMarkdown, EscapesDelimitersPastTheBudgetOutsideCode) {
    std::string input = Times("*c* ", 3000) + Times("[a]() ", 3000) + "`*k*`\n\nnext *p* [q]()\n";
    std::string text = input;
    markdown::MarkdownBounds bounds = markdown::BoundMarkdown(text);
    EXPECT_GT(bounds.Escaped, 0u);
    EXPECT_TRUE(text.starts_with("*c* *c* "));
    // Escaping takes in the asterisks of the last emphasis but not the brackets of the link right
    // after it.
    EXPECT_NE(text.find("\\*c\\* [a]() "), std::string::npos);
    // The code span keeps its asterisks although the budget is spent by then, and the paragraph
    // after the blank line starts with a budget of its own.
    EXPECT_TRUE(text.ends_with(" `*k*`\n\nnext *p* [q]()\n")) << text.substr(text.size() - 40);
}

TEST(BoundMarkdown, EscapesImageOpenersPastTheBudget) {
    std::string input = Times("![[]() ", 8000) + "![^a] `![k]`\n\nnext ![p](q) [r]()\n";
    std::string text = input;
    markdown::MarkdownBounds bounds = markdown::BoundMarkdown(text);
    EXPECT_GT(bounds.Escaped, 0u);
    EXPECT_TRUE(text.starts_with("![[]() ![[]() "));
    // The backslash goes between the exclamation mark and the bracket, so the opener becomes text
    // while the link after it still works.
    EXPECT_NE(text.find("!\\[[]() "), std::string::npos);
    // The opener before a caret is left alone even past the budget, as are the one in code and
    // those in the next paragraph. The expected ending starts after the last repeated opener, so
    // it does not depend on how that one was written.
    EXPECT_TRUE(text.ends_with("]() ![^a] `![k]`\n\nnext ![p](q) [r]()\n"))
        << text.substr(text.size() - 40);
}

// A long paragraph converts in pieces: a letter and its mark past the first piece still
// compose, and a message still names the character's column.
TEST(LongParagraph, ConvertsAsOneText) {
    std::string markdown = Times("a", 1 << 16) + " e\u0301 \u2603\n";
    SourceDocument document;
    MarkdownCounts counts;
    ASSERT_FALSE(ReadMarkdown("long.md", markdown, {.Lossy = true}, document, counts));
    EXPECT_NE(PlainText(document).find(" \x82 ? "), std::string::npos); // é, then ? for ☃
    // Without Lossy the character that has no code is an error and not a question mark.
    std::optional<Diagnostic> error = ReadMarkdown("long.md", markdown, {}, document, counts);
    ASSERT_TRUE(error);
    // Columns count from 1 after composing: 65536 letters, a blank at 65537, the letter with its
    // mark as one character at 65538, a blank at 65539, then the snowman at 65540. Uncomposed it
    // would be 65541.
    EXPECT_TRUE(error->Message.starts_with("column 65540: ")) << error->Message;
}

} // namespace
} // namespace tome
