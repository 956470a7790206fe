/*
 * Checks how the viewer starts and stops: the colour scheme number an argument gives, the colours
 * that number and the document's own lead to, and the state the screen is left in. The first test
 * calls the argument parser alone; the others go through Start on a TestReader. Each case opens a
 * reader of its own, so no colour or cursor state carries over.
 */
#include "fixture/test_reader.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

TEST(ColourArgument, Table) {
    // Numbers are decimal, or hexadecimal after "$": "$12" is 18 and passes, "$13" is 19 and is
    // refused. "0000018" gives 1, the value of its first six characters.
    struct Case {
        const char* Argument;
        int Scheme; // -1: refused
    } cases[] = {
        {"0", 0},  {"18", 18}, {"007", 7}, {"0000018", 1}, {"$A", 10},  {"$12", 18},
        {"+5", 5}, {"-0", 0},  {"19", -1}, {"-1", -1},     {"abc", -1}, {"1x", -1},
        {"", -1},  {" 5", -1}, {"$", -1},  {"$13", -1},    {"-", -1},   {"99999999999", -1},
    };
    for (const Case& c : cases) {
        std::optional<std::uint8_t> scheme = ColourArgumentNumber(c.Argument);
        if (c.Scheme < 0)
            EXPECT_FALSE(scheme.has_value()) << c.Argument;
        else
            EXPECT_EQ(scheme.value_or(255), c.Scheme) << c.Argument;
    }
}

DocumentPlan Scheme(std::uint8_t n) {
    DocumentPlan plan;
    plan.Scheme = n;
    plan.Lines = {"a"};
    return plan;
}

TEST(StartViewer, SchemeFromDocumentOrArgument) {
    struct Case {
        std::uint8_t DocumentScheme;
        std::vector<std::string> Arguments;
        bool Colour;
        // In these cases Match depends on the screen alone: 0x30 in colour, 0x70 in monochrome.
        std::uint8_t Text, Bar, Prompt, Match;
    } cases[] = {
        {0, {}, true, 0x07, 0x70, 0x1F, 0x30},
        {7, {}, true, 0x0E, 0x1F, 0x0F, 0x30},
        {0, {"4"}, true, 0x07, 0x1E, 0x1F, 0x30}, // prompt follows the document's number
        {4, {"0"}, true, 0x07, 0x70, 0x0F, 0x30},
        {30, {}, true, 0x6E, 0x40, 0x1F, 0x30},        // above 18 shows 18
        {0, {"3", "4"}, true, 0x07, 0x70, 0x1F, 0x30}, // two arguments are ignored
        {9, {}, false, 0x07, 0x70, 0x0F, 0x70},        // monochrome starts on scheme 0
        {0, {"10"}, false, 0x1F, 0x90, 0x0F, 0x70},
    };
    for (const Case& c : cases) {
        TestReader t(BuildImage(Scheme(c.DocumentScheme)), 25, c.Colour);
        ASSERT_TRUE(t.Start(c.Arguments));
        const ViewState& v = t.Session.View;
        EXPECT_EQ(v.TextColour, c.Text) << int(c.DocumentScheme);
        EXPECT_EQ(v.BarColour, c.Bar) << int(c.DocumentScheme);
        EXPECT_EQ(v.PromptColour, c.Prompt) << int(c.DocumentScheme);
        EXPECT_EQ(v.MatchColour, c.Match) << int(c.DocumentScheme);
        EXPECT_EQ(t.Session.Screen.BlinkOff, c.Colour);
        EXPECT_EQ(t.AttrAt(1, 2), c.Text);
    }
}

TEST(StartViewer, BadArgumentDrawsNothing) {
    TestReader t(Scheme(0));
    EXPECT_FALSE(t.Start({"19"}));
    // The refusal has to come before the first screen is presented.
    EXPECT_EQ(t.Console.Presents, 0u);
}

TEST(StartViewer, FirstScreenAndShutdown) {
    DocumentPlan plan;
    plan.Margin = 2;
    plan.Lines = {"hello"};
    TestReader t(plan, 50);
    // Set before Start, so that the blank cells StopViewer leaves can be checked for this
    // attribute.
    t.Session.Screen.CurrentAttr = 0x1E;
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(ScreenRows(t.Session), 50);
    EXPECT_EQ(t.RowText(2).substr(0, 8), "  hello ");
    EXPECT_EQ(t.Session.Screen.CursorStart > t.Session.Screen.CursorEnd, true); // hidden
    StopViewer(t.Session);
    EXPECT_FALSE(t.Session.Screen.BlinkOff);
    // A start no greater than the end makes the cursor visible again.
    EXPECT_LE(t.Session.Screen.CursorStart, t.Session.Screen.CursorEnd);
    EXPECT_EQ(t.RowText(2), std::string(80, ' '));
    EXPECT_EQ(t.AttrAt(40, 30), 0x1E);
    EXPECT_EQ(t.Session.Screen.CursorRow, 1);
}

} // namespace
} // namespace tome::test
