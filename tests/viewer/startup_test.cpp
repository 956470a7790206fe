#include "fixture/test_reader.h"
#include "viewer/startup.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

TEST(ColourArgument, Table) {
    struct Case {
        const char* argument;
        int scheme; // -1: refused
    } cases[] = {
        {"0", 0},  {"18", 18}, {"007", 7}, {"0000018", 1}, {"$A", 10},  {"$12", 18},
        {"+5", 5}, {"-0", 0},  {"19", -1}, {"-1", -1},     {"abc", -1}, {"1x", -1},
        {"", -1},  {" 5", -1}, {"$", -1},  {"$13", -1},    {"-", -1},   {"99999999999", -1},
    };
    for (const Case& c : cases) {
        std::optional<std::uint8_t> scheme = ColourArgumentNumber(c.argument);
        if (c.scheme < 0)
            EXPECT_FALSE(scheme.has_value()) << c.argument;
        else
            EXPECT_EQ(scheme.value_or(255), c.scheme) << c.argument;
    }
}

DocumentPlan Scheme(std::uint8_t n) {
    DocumentPlan plan;
    plan.scheme = n;
    plan.lines = {"a"};
    return plan;
}

TEST(StartViewer, SchemeFromDocumentOrArgument) {
    struct Case {
        std::uint8_t documentScheme;
        std::vector<std::string> arguments;
        bool colour;
        std::uint8_t text, bar, prompt, match;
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
        TestReader t(BuildImage(Scheme(c.documentScheme)), 25, c.colour);
        ASSERT_TRUE(t.Start(c.arguments));
        const ViewState& v = t.reader.view;
        EXPECT_EQ(v.TextColour, c.text) << int(c.documentScheme);
        EXPECT_EQ(v.BarColour, c.bar) << int(c.documentScheme);
        EXPECT_EQ(v.PromptColour, c.prompt) << int(c.documentScheme);
        EXPECT_EQ(v.MatchColour, c.match) << int(c.documentScheme);
        EXPECT_EQ(t.reader.screen.blinkOff, c.colour);
        EXPECT_EQ(t.AttrAt(1, 2), c.text);
    }
}

TEST(StartViewer, BadArgumentDrawsNothing) {
    TestReader t(Scheme(0));
    EXPECT_FALSE(t.Start({"19"}));
    EXPECT_EQ(t.console.presents, 0u);
}

TEST(StartViewer, FirstScreenAndShutdown) {
    DocumentPlan plan;
    plan.margin = 2;
    plan.lines = {"hello"};
    TestReader t(plan, 50);
    t.reader.screen.CurrentAttr = 0x1E;
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(ScreenRows(t.reader), 50);
    EXPECT_EQ(t.RowText(2).substr(0, 8), "  hello ");
    EXPECT_EQ(t.reader.screen.cursorStart > t.reader.screen.cursorEnd, true); // hidden
    StopViewer(t.reader);
    EXPECT_FALSE(t.reader.screen.blinkOff);
    EXPECT_LE(t.reader.screen.cursorStart, t.reader.screen.cursorEnd);
    EXPECT_EQ(t.RowText(2), std::string(80, ' '));
    EXPECT_EQ(t.AttrAt(40, 30), 0x1E);
    EXPECT_EQ(t.reader.screen.cursorRow, 1);
}

} // namespace
} // namespace tome::test
