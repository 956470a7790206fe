#include "document/image_edits.h"
#include "document/line_access.h"
#include "fixture/image_builder.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

std::string Expand(const TestImage& t, std::uint16_t n, bool keepStyles) {
    LineBuffer buf;
    ExpandLine(t.Image, n, buf, keepStyles);
    return buf.Str();
}

TEST(ExpandLine, ElementsOfALine) {
    DocumentPlan plan;
    plan.Phrases = {"the ", "ing", "~/"};
    plan.Lines = {
        "a\tb", // 1: tab is always eight blanks
        "\x7f"
        "cat s\x80\x10!\x11~\x81", // 2: phrases, style codes, the mark, a phrase's tilde
        "\x01\x7f\x80\x06~x",      // 3: literal line, the mark still hidden
        "",                        // 4: empty
        "\x01",                    // 5: only the literal mark
        "x\x01y\xff",              // 6: a later byte 1 and byte 255 are characters
    };
    TestImage t = BuildImage(plan);
    EXPECT_EQ(Expand(t, 1, false), "a        b");
    EXPECT_EQ(Expand(t, 2, false), "the cat sing!~/");
    EXPECT_EQ(Expand(t, 2, true), "the cat sing\x10!\x11~/");
    EXPECT_EQ(Expand(t, 3, false), "\x7f\x80x");
    EXPECT_EQ(Expand(t, 3, true), "\x7f\x80\x06x");
    EXPECT_EQ(Expand(t, 4, false), "");
    EXPECT_EQ(Expand(t, 5, false), "");
    EXPECT_EQ(Expand(t, 6, false), "x\x01y\xff");
    EXPECT_EQ(Expand(t, 7, false), ""); // one above LineCount
}

TEST(ExpandLine, WithoutPackingNothingExpands) {
    DocumentPlan plan;
    plan.Packing = 0;
    plan.Phrases = {"the "};
    plan.Lines = {"\x01\x7f"
                  "a"};
    TestImage t = BuildImage(plan);
    EXPECT_EQ(Expand(t, 1, false), "\x01\x7f"
                                   "a");
}

TEST(ExpandLine, StopsAt255Characters) {
    DocumentPlan plan;
    plan.Phrases = {"abcdef"};
    plan.Lines = {std::string(50, '\x7f'), std::string(40, '\t'), std::string(300, 'x')};
    TestImage t = BuildImage(plan);
    for (std::uint16_t n = 1; n <= 3; ++n)
        EXPECT_EQ(Expand(t, n, true).size(), 255u) << "line " << n;
}

// The one-lookup-a-byte expansion gives every line exactly as ExpandLine does without styles:
// tabs, phrases, style codes, marks, literal lines, a document without packing, long lines.
TEST(ExpandLineFast, AgreesWithExpandLine) {
    std::vector<DocumentPlan> plans(3);
    plans[0].Phrases = {"the ", "ing", "~/", "abcdef"};
    plans[0].Lines = {"a\tb",
                      "\x7f"
                      "cat s\x80\x10!\x11~\x81",
                      "\x01\x7f\x80\x06~x",
                      "",
                      "\x01",
                      "x\x01y\xff",
                      std::string(50, '\x82'),
                      std::string(40, '\t'),
                      std::string(254, 'x') + "\x82",
                      "\x01" + std::string(300, '\x7f')};
    plans[1].Packing = 0;
    plans[1].Phrases = {"the "};
    plans[1].Lines = {"\x01\x7f"
                      "a\t~\x06"};
    plans[2].Phrases = {};
    plans[2].Lines = {std::string(300, 'y'), "\x7f\x80\xff"};
    for (std::size_t i = 0; i < plans.size(); ++i) {
        TestImage t = BuildImage(plans[i]);
        LineExpansions expansions = ExpansionsOf(t.Image);
        for (std::uint16_t n = 0; n <= plans[i].Lines.size() + 1; ++n) {
            ExpandedLine out;
            std::size_t length = ExpandLineFast(t.Image, expansions, n, out);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), length),
                      Expand(t, n, false))
                << "document " << i << ", line " << n;
        }
    }
}

struct SectionCase {
    std::vector<std::uint16_t> Starts;
    std::uint16_t FirstShown, First, Last;
};

TEST(SectionBounds, Table) {
    const SectionCase cases[] = {
        {{}, 5, 1, 20},           // no sections: whole document
        {{3, 8, 15}, 8, 8, 14},   // on a section start
        {{3, 8, 15}, 10, 8, 14},  // inside a section
        {{3, 8, 15}, 1, 3, 7},    // before the first section counts with section 1
        {{3}, 1, 3, 20},          // ... and with one section it runs to the end
        {{3, 8, 15}, 15, 15, 20}, // at the last start
        {{3, 8, 15}, 19, 15, 20}, // after the last start
    };
    for (const SectionCase& c : cases) {
        DocumentPlan plan;
        for (int i = 1; i <= 20; ++i)
            plan.Lines.push_back("x");
        plan.Sections = c.Starts;
        TestImage t = BuildImage(plan);
        EXPECT_EQ(SectionFirstLine(t.Image, c.FirstShown), c.First) << c.FirstShown;
        EXPECT_EQ(SectionLastLine(t.Image, c.FirstShown), c.Last) << c.FirstShown;
    }
}

TEST(PadMenuLabels, TrimsAndPadsToTheWidest) {
    DocumentPlan plan;
    plan.Lines = {"a", "b", "c"};
    plan.Sections = {1, 2, 3};
    plan.Labels = {"One  ", "Three\t ", "   "};
    TestImage t = BuildImage(plan);
    EXPECT_EQ(PadMenuLabels(t.Image, EditsOf(t.Image)), 6);
    EXPECT_EQ(MenuLabel(t.Image, 1), "One   ");
    EXPECT_EQ(MenuLabel(t.Image, 2), "Three\t");
    EXPECT_EQ(MenuLabel(t.Image, 3), "      ");
}

TEST(PadMenuLabels, AllBlankOrNoLabels) {
    DocumentPlan plan;
    plan.Lines = {"a", "b"};
    plan.Sections = {1, 2};
    plan.Labels = {"  ", " "};
    TestImage blank = BuildImage(plan);
    EXPECT_EQ(PadMenuLabels(blank.Image, EditsOf(blank.Image)), 0);
    EXPECT_EQ(MenuLabel(blank.Image, 1), "");

    plan.Labels = {};
    TestImage none = BuildImage(plan);
    EXPECT_EQ(PadMenuLabels(none.Image, EditsOf(none.Image)), 0);
}

} // namespace
} // namespace tome::test
