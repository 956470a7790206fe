#include "packing/markdown_nesting.h"
#include "packing/markdown_reader.h"

#include "fixture/repeated_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tome {
namespace {

using test::Times;

std::size_t Steps(const std::string& markdown) {
    SourceDocument document;
    MarkdownCounts counts;
    ReadMarkdown("deep.md", markdown, {}, document, counts); // too big for a body is fine here
    return counts.Steps;
}

struct GrowthCase {
    std::string Name;
    std::function<std::string(std::size_t)> Markdown;
};

std::ostream& operator<<(std::ostream& out, const GrowthCase& c) {
    return out << c.Name;
}

class DeepNestingWork : public ::testing::TestWithParam<GrowthCase> {};

// A nest as deep as the input is long, with as many lines or nodes under it: twice the input
// takes at most about twice the steps.
TEST_P(DeepNestingWork, TwiceTheInputTakesAboutTwiceTheSteps) {
    const GrowthCase& c = GetParam();
    std::size_t once = Steps(c.Markdown(3000)), twice = Steps(c.Markdown(6000));
    ASSERT_GT(once, 0u);
    EXPECT_LE(twice, once * 9 / 4) << once << " then " << twice;
}

INSTANTIATE_TEST_SUITE_P(
    Markdown, DeepNestingWork,
    ::testing::Values(
        GrowthCase{"LazyLinesInADeepList",
                   [](std::size_t n) { return Times("* ", n) + "a\n" + Times("b\n", n); }},
        GrowthCase{"LazyLinesInADeepQuote",
                   [](std::size_t n) { return Times("> ", n) + "a\n" + Times("b\n", n); }},
        GrowthCase{"EscapesInADeepList",
                   [](std::size_t n) { return Times("* ", n) + "a " + Times("\\|c", n) + "\n"; }},
        GrowthCase{"TableInADeepList",
                   [](std::size_t n) {
                       std::string deep = Times("* ", n);
                       return deep + Times("|h", n) + "|\n" + deep + Times("|-", n) + "|\n" + deep +
                              Times("|c", n) + "|\n";
                   }},
        // Nesting by indent costs its square in bytes: as deep as the square root of n.
        GrowthCase{"ListsNestedByIndent", [](std::size_t n) {
                       std::string out;
                       for (std::size_t k = 0; k * k < 16 * n; ++k)
                           out += std::string(2 * k, ' ') + "- a\n";
                       return out + Times("b\n", n);
                   }}));

// What stays of a line cut at the limit: the text after its markers, at the last level.
TEST(BoundNesting, TakesOutTheMarkersPastTheLimitAndKeepsTheText) {
    const std::size_t keep = markdown::MaxOpenContainers - 1;
    struct Case {
        std::string Line, Expected;
    } cases[] = {
        {Times("> ", 300) + "alpha", Times("> ", keep) + "alpha"},
        {Times(">", 300) + "     code", Times(">", keep) + "     code"},
        {Times("> ", 150) + "- one", Times("> ", keep) + "- one"},
        {Times("- ", 300) + "alpha", Times("- ", keep) + "- alpha"},
        {Times("1. ", 300) + "alpha", Times("1. ", keep) + "1. alpha"},
        {Times("> - ", 200) + "alpha", Times("> - ", keep / 2) + "- alpha"},
        {Times("> ", 50) + "beta", Times("> ", 50) + "beta"},
    };
    for (const Case& c : cases) {
        std::string text = c.Line + "\n" + c.Line + "\n";
        markdown::NestingBounds bounds = markdown::BoundNesting(text);
        EXPECT_EQ(text, c.Expected + "\n" + c.Expected + "\n") << c.Line.substr(0, 40);
        EXPECT_EQ(bounds.CutLines, c.Line == c.Expected ? 0u : 2u) << c.Line.substr(0, 40);
    }
}

} // namespace
} // namespace tome
