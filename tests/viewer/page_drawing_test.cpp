#include "page/page_drawing.h"
#include "support/test_reader.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

// Draws line 1 of a one-line document on row 2 and gives the row's text.
struct LineCase {
    const char* what;
    std::string line;
    std::uint8_t margin;
    std::uint8_t offset;
    std::string expected; // the row's first characters; the rest must be blank
};

std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST(DrawLine, MarginOffsetTabsPhrasesAndTildes) {
    const LineCase cases[] = {
        {"margin", "abc", 3, 0, "   abc"},
        {"offset 1 hides a column", "abc", 0, 1, " c"},
        {"offset 2 leaves nothing", "abc", 0, 2, ""},
        {"margin 4 offset 2", "abc", 4, 2, "  abc"},
        {"tab at column 72", std::string(71, 'x') + "\ty", 0, 0,
         std::string(71, 'x') + std::string(8, ' ') + "y"},
        {"tab at column 73 is dropped", std::string(72, 'x') + "\ty", 0, 0,
         std::string(72, 'x') + "y"},
        {"phrase that does not fit",
         std::string(76, 'x') + "\x7f"
                                "y",
         0, 0, std::string(76, 'x') + "y"},
        {"phrase that just fits", std::string(75, 'x') + "\x7f", 0, 0,
         std::string(75, 'x') + "abcde"},
        {"tilde takes no column", "a~b", 0, 0, "ab"},
        {"tilde in the hidden part", "a~bc", 0, 1, " c"},
        {"phrase reaching into the hidden part shows as blanks",
         "\x7f"
         "z",
         0, 2, "   z"},
        {"element at the first visible column shows as a blank", "abcd", 0, 1, " cd"},
        {"empty line scrolled", "", 0, 5, ""},
    };
    for (const LineCase& c : cases) {
        DocumentPlan plan;
        plan.phrases = {"abcde"};
        plan.margin = c.margin;
        plan.lines = {c.line};
        TestReader t(plan);
        ASSERT_TRUE(t.Start());
        t.reader.view.ColumnOffset = c.offset;
        DrawLine(t.reader, 1, 2);
        EXPECT_EQ(t.RowText(2), Padded(c.expected)) << c.what;
        EXPECT_EQ(t.RowText(3), Padded("")) << c.what << ": nothing beyond the row";
    }
}

TEST(DrawLine, StyleColours) {
    DocumentPlan plan;
    plan.lines = {"a\x06"
                  "b\x05"
                  "c",
                  "\x10xyz", "p\x03q\x04r\x06"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    const ViewState& v = t.reader.view;
    EXPECT_EQ(t.AttrAt(1, 2), v.TextColour);
    EXPECT_EQ(t.AttrAt(2, 2), v.StyleColour);
    EXPECT_EQ(t.AttrAt(3, 2), v.TextColour);
    EXPECT_EQ(t.RowText(2).substr(0, 4), "abc ");
    // A style switched on in the hidden part does not colour the visible part.
    t.reader.view.ColumnOffset = 1;
    DrawLine(t.reader, 2, 3);
    EXPECT_EQ(t.CharAt(2, 3), 'z');
    EXPECT_EQ(t.AttrAt(2, 3), v.TextColour);
    // A line ending with a style on leaves the rest of its row in the style colour.
    t.reader.view.ColumnOffset = 0;
    DrawLine(t.reader, 3, 4);
    EXPECT_EQ(t.AttrAt(2, 4), v.StyleColour);
    EXPECT_EQ(t.AttrAt(3, 4), v.TextColour);
    EXPECT_EQ(t.AttrAt(80, 4), v.StyleColour);
}

TEST(DrawLine, LiteralLinesShowTheirBytes) {
    DocumentPlan plan;
    plan.phrases = {"xyz"};
    plan.lines = {"\x01\x7f\xc4", "\x7f"};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.RowText(2).substr(0, 3), "\x7f\xc4 ");
    EXPECT_EQ(t.RowText(3).substr(0, 4), "xyz ");
    EXPECT_EQ(t.RowText(4), Padded("")); // past the last line
}

TEST(Bars, TopAndBottom) {
    DocumentPlan plan;
    plan.title = "Guide";
    plan.outputRights = 1;
    for (int i = 1; i <= 40; ++i)
        plan.lines.push_back("line");
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.RowText(1), Padded("Guide").substr(0, 64) + "         <I>nfo ");
    std::string bottom = " L:   23  58% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint,"
                         "            <Q>uit ";
    EXPECT_EQ(t.RowText(25), bottom);
    EXPECT_EQ(t.AttrAt(1, 25), t.reader.view.BarColour);
    EXPECT_EQ(t.AttrAt(80, 1), t.reader.view.BarColour);
}

TEST(Bars, OutputWordsAndPercentRounding) {
    struct Case {
        std::uint8_t rights;
        const char* words;
    } cases[] = {
        {0, "                   "}, {2, "<T>o file,         "}, {3, "<P>rint, <T>o file,"}};
    for (const Case& c : cases) {
        DocumentPlan plan;
        plan.outputRights = c.rights;
        plan.lines = {"a"};
        TestReader t(plan);
        ASSERT_TRUE(t.Start());
        EXPECT_EQ(t.RowText(25).substr(53, 19), c.words);
        EXPECT_EQ(t.RowText(25).substr(3, 10), "    1 100%");
    }
    // 23 of 46 lines is exactly half: 50%; 23 of 200 is 11.5%, rounded up to 12%.
    TestReader half(NumberedLines(46));
    ASSERT_TRUE(half.Start());
    EXPECT_EQ(half.RowText(25).substr(3, 10), "   23  50%");
    TestReader twelve(NumberedLines(200));
    ASSERT_TRUE(twelve.Start());
    EXPECT_EQ(twelve.RowText(25).substr(3, 10), "   23  12%");
}

TEST(Bars, SectionLabelFollowsThePosition) {
    DocumentPlan plan;
    plan.title = std::string(30, 'T');
    for (int i = 1; i <= 60; ++i)
        plan.lines.push_back("x");
    plan.sections = {5, 30};
    plan.labels = {"Intro", std::string(40, 'L')};
    TestReader t(plan);
    ASSERT_TRUE(t.Start()); // two entries open the menu; the stub menu keeps the page
    DrawTopBar(t.reader);
    std::string top = t.RowText(1);
    EXPECT_EQ(top.substr(64), " <I>nfo, <M>enu ");
    // Every label is padded to 40, so "\x15-" plus the label covers columns 23 to 64.
    EXPECT_EQ(top.substr(22, 42), "\x15-Intro" + std::string(35, ' '));
    t.reader.view.FirstShownLine = 30;
    DrawBottomBar(t.reader);
    EXPECT_EQ(t.RowText(1).substr(22, 42), "\x15-" + std::string(40, 'L'));
}

TEST(NumberText, RightAlignedNeverCut) {
    EXPECT_EQ(NumberText(7, 3), "  7");
    EXPECT_EQ(NumberText(12345, 3), "12345");
    EXPECT_EQ(NumberText(66, 1), "66");
}

} // namespace
} // namespace tome::test
