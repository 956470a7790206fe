/*
 * Checks how a one-letter choice becomes a range of lines and how a stored line becomes output
 * text. Each test builds a document plan and starts a reader on it, because both functions under
 * test take their input from the session.
 */
#include "fixture/test_reader.h"
#include "output/output_range.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

struct RangeCase {
    const char* What;
    int Lines;
    std::vector<std::uint16_t> Sections;
    int FirstShown;
    std::uint8_t Choice;
    int First, Last;
    int Rows = 25;
};

TEST(SetOutputRange, Choices) {
    // A 25-row screen shows 23 lines, so 40 runs to 62; 50 rows show 48, up to 87. An empty range
    // is First 1 with Last 0.
    const RangeCase cases[] = {
        {"whole", 100, {}, 40, 'W', 1, 100},
        {"section in the middle", 100, {1, 30, 60}, 40, 'S', 30, 59},
        {"last section runs to the end", 100, {1, 30, 60}, 70, 'S', 60, 100},
        {"lines before the first section count with section 1", 100, {10, 30}, 3, 'S', 10, 29},
        {"section without sections is the whole document", 100, {}, 40, 'S', 1, 100},
        {"screen", 100, {}, 40, 'C', 40, 62},
        {"screen of 50 rows", 100, {}, 40, 'C', 40, 87, 50},
        {"screen capped at the last line", 30, {}, 20, 'C', 20, 30},
        {"no lines: whole is empty", 0, {}, 1, 'W', 1, 0},
        {"no lines: screen is empty", 0, {}, 1, 'C', 1, 0},
    };
    for (const RangeCase& c : cases) {
        DocumentPlan plan;
        for (int i = 1; i <= c.Lines; ++i)
            plan.Lines.push_back("Line " + std::to_string(i));
        plan.Sections = c.Sections;
        TestReader t(plan, static_cast<std::uint8_t>(c.Rows));
        ASSERT_TRUE(t.Start());
        t.Session.View.FirstShownLine = static_cast<std::uint16_t>(c.FirstShown);
        SetOutputRange(t.Session, t.Session.ChosenLines, c.Choice);
        EXPECT_EQ(t.Session.ChosenLines.First, c.First) << c.What;
        EXPECT_EQ(t.Session.ChosenLines.Last, c.Last) << c.What;
    }
}

TEST(ExpandOutputLine, MarginInFrontStylesKeptMarksDroppedCutAt255) {
    DocumentPlan plan;
    plan.Margin = 3;
    plan.Phrases = {"~"};
    plan.Lines = {"a\x06"
                  "b~\t\x7f"
                  "c",
                  std::string(254, 'x')};
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    // The tab gives a full eight blanks although it does not start at a multiple of 8, and the
    // style byte 0x06 stays in.
    EXPECT_EQ(ExpandOutputLine(t.Session, 1).Str(), "   a\x06"
                                                    "b        ~c");
    // The margin counts toward the 255: 3 + 252, so the last two of the 254 letters are cut.
    EXPECT_EQ(ExpandOutputLine(t.Session, 2).Str(), "   " + std::string(252, 'x'));
}

} // namespace
} // namespace tome::test
