#include "fixture/test_reader.h"
#include "page/page_drawing.h"
#include "viewer/follow.h"
#include "viewer/key_loop.h"

#include <gtest/gtest.h>

#include <deque>

namespace tome::test {
namespace {

// Hands out scripted news, one item for each event the console gives.
struct ScriptedWatch : DocumentWatch {
    std::deque<FollowNews> news;
    unsigned asked = 0;
    FollowNews Take() override {
        ++asked;
        if (news.empty())
            return {};
        FollowNews next = std::move(news.front());
        news.pop_front();
        return next;
    }
};

FollowNews NewVersion(const TestImage& image) {
    FollowNews news;
    news.kind = FollowNews::Kind::NewDocument;
    news.image = image.image;
    return news;
}

FollowNews Fault(std::string text) {
    FollowNews news;
    news.kind = FollowNews::Kind::Fault;
    news.fault = std::move(text);
    return news;
}

DocumentPlan Lines(const std::string& word, int count, std::uint8_t scheme = 0) {
    DocumentPlan plan;
    plan.title = word;
    plan.scheme = scheme;
    for (int n = 1; n <= count; ++n)
        plan.lines.push_back(word + " " + std::to_string(n));
    return plan;
}

// Runs the key loop with the watch, an event after every key of the script, then Q.
void RunWithEvents(TestReader& t, ScriptedWatch& watch, unsigned eventsAfterKeys) {
    t.console.events.push_back(eventsAfterKeys);
    t.console.PushChar('q');
    KeyLoop(t.reader, &watch);
}

TEST(Follow, ANewVersionKeepsTheTopLineTheOffsetAndTheScheme) {
    TestReader t(Lines("Old", 100, 2));
    ASSERT_TRUE(t.Start());
    t.Scan(scan::PgDn);
    t.Scan(scan::Right);
    t.Scan(scan::AltC);
    TestImage next = BuildImage(Lines("New", 120, 9));
    ScriptedWatch watch;
    watch.news.push_back(NewVersion(next));
    std::uint8_t textColour = t.reader.view.TextColour;
    RunWithEvents(t, watch, 3);
    EXPECT_EQ(watch.asked, 1u);
    EXPECT_EQ(t.reader.view.FirstShownLine, 23);
    EXPECT_EQ(t.reader.view.ColumnOffset, 1);
    EXPECT_EQ(LineCount(t.reader), 120);
    EXPECT_EQ(SchemeNumber(t.reader.image), 3); // Alt-C's, not the new version's 9
    EXPECT_EQ(t.reader.view.TextColour, textColour);
    EXPECT_EQ(t.RowText(2).substr(0, 6), "ew 23 ");
    EXPECT_NE(t.RowText(1).find("New"), std::string::npos); // the new title
    EXPECT_EQ(t.RowText(25).substr(3, 10), "   45  38%");
}

TEST(Follow, AShorterVersionStopsTheTopLineAtItsLastPage) {
    TestReader t(Lines("Old", 100));
    ASSERT_TRUE(t.Start());
    t.Scan(scan::End); // line 78 at the top
    // A repeat search over the old range must not run past the new end.
    t.Char('f');
    t.Type("Old 99");
    t.Char(KeyEnter);
    t.Char('g');
    TestImage next = BuildImage(Lines("Old", 30));
    ScriptedWatch watch;
    watch.news.push_back(NewVersion(next));
    t.console.events.push_back(4);
    t.Char('r');
    t.Char('q');
    KeyLoop(t.reader, &watch);
    EXPECT_EQ(t.reader.view.FirstShownLine, 8);
    EXPECT_EQ(t.RowText(24).substr(0, 7), "Old 30 ");
    EXPECT_EQ(t.reader.chosenLines.last, 30);
}

TEST(Follow, AFaultStaysOnTheBottomRowUntilTheNextGoodVersion) {
    TestReader t(Lines("Old", 100));
    ASSERT_TRUE(t.Start());
    std::string bar = t.RowText(25);
    TestImage next = BuildImage(Lines("Old", 100));
    ScriptedWatch watch;
    watch.news.push_back(Fault("doc.tome:7: @margin takes a number from 0 to 80, not 'x'"));
    watch.news.push_back(NewVersion(next));
    t.console.events = {0, 2};
    t.Scan(scan::Down); // the fault stays over the bar after a key
    t.Scan(scan::Up);
    t.Char('q');
    KeyLoop(t.reader, &watch);
    EXPECT_EQ(watch.asked, 2u);
    EXPECT_EQ(t.RowText(25), bar);
    EXPECT_EQ(t.RowText(2).substr(0, 6), "Old 1 ");

    TestReader f(Lines("Old", 100));
    ASSERT_TRUE(f.Start());
    ScriptedWatch faulty;
    faulty.news.push_back(Fault("doc.tome:7: @margin takes a number from 0 to 80, not 'x'"));
    f.console.events = {0};
    f.Scan(scan::Down);
    f.Char('q');
    KeyLoop(f.reader, &faulty);
    std::string shown = "doc.tome:7: @margin takes a number from 0 to 80, not 'x'";
    EXPECT_EQ(f.RowText(25), shown + std::string(80 - shown.size(), ' '));
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(f.AttrAt(column, 25), f.reader.view.PromptColour) << column;
    EXPECT_EQ(f.RowText(2).substr(0, 6), "Old 2 "); // the last good text stays
}

TEST(Follow, NoNewsChangesNothing) {
    TestReader t(Lines("Old", 100));
    ASSERT_TRUE(t.Start());
    TestReader plain(Lines("Old", 100));
    ASSERT_TRUE(plain.Start());
    ScriptedWatch watch;
    t.console.events = {0, 1};
    t.Scan(scan::Down);
    t.RunKeys(); // without the watch the events are never asked for
    EXPECT_EQ(watch.asked, 0u);
    t.console.events = {0, 0};
    t.Scan(scan::Down);
    t.console.PushChar('q');
    KeyLoop(t.reader, &watch);
    EXPECT_EQ(watch.asked, 2u);
    plain.Scan(scan::Down);
    plain.Scan(scan::Down);
    plain.RunKeys();
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(t.RowText(row), plain.RowText(row)) << row;
}

} // namespace
} // namespace tome::test
