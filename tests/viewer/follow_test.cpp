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
    std::deque<FollowNews> News;
    unsigned Asked = 0;
    FollowNews Take() override {
        ++Asked;
        if (News.empty())
            return {};
        FollowNews next = std::move(News.front());
        News.pop_front();
        return next;
    }
};

FollowNews NewVersion(const TestImage& image) {
    FollowNews news;
    news.Kind = FollowNews::Kind::NewDocument;
    news.Image = image.Image;
    return news;
}

FollowNews Fault(std::string text) {
    FollowNews news;
    news.Kind = FollowNews::Kind::Fault;
    news.Fault = std::move(text);
    return news;
}

DocumentPlan Lines(const std::string& word, int count, std::uint8_t scheme = 0) {
    DocumentPlan plan;
    plan.Title = word;
    plan.Scheme = scheme;
    for (int n = 1; n <= count; ++n)
        plan.Lines.push_back(word + " " + std::to_string(n));
    return plan;
}

// Runs the key loop with the watch, an event after every key of the script, then Q.
void RunWithEvents(TestReader& t, ScriptedWatch& watch, unsigned eventsAfterKeys) {
    t.Console.Events.push_back(eventsAfterKeys);
    t.Console.PushChar('q');
    KeyLoop(t.Session, &watch);
}

TEST(Follow, ANewVersionKeepsTheTopLineTheOffsetAndTheScheme) {
    TestReader t(Lines("Old", 100, 2));
    ASSERT_TRUE(t.Start());
    t.Scan(scan::PgDn);
    t.Scan(scan::Right);
    t.Scan(scan::AltC);
    TestImage next = BuildImage(Lines("New", 120, 9));
    ScriptedWatch watch;
    watch.News.push_back(NewVersion(next));
    std::uint8_t textColour = t.Session.View.TextColour;
    RunWithEvents(t, watch, 3);
    EXPECT_EQ(watch.Asked, 1u);
    EXPECT_EQ(t.Session.View.FirstShownLine, 23);
    EXPECT_EQ(t.Session.View.ColumnOffset, 1);
    EXPECT_EQ(LineCount(t.Session), 120);
    EXPECT_EQ(SchemeNumber(t.Session.Image), 3); // Alt-C's, not the new version's 9
    EXPECT_EQ(t.Session.View.TextColour, textColour);
    EXPECT_EQ(t.RowText(2).substr(0, 6), "ew 23 ");
    EXPECT_NE(t.RowText(1).find("New"), std::string::npos); // the new title
    EXPECT_EQ(t.RowText(25).substr(3, 10), "   45  38%");
}

// News while the contents menu is open (the document's kind settled after the first frame, or
// a save): the menu gives way to the new version's, so the first key picks from that one.
TEST(Follow, NewsWhileTheMenuIsOpenOpensTheNewVersionsMenu) {
    DocumentPlan old = Lines("Old", 60);
    old.Labels = {"Alpha", "Beta"};
    old.Sections = {1, 30};
    DocumentPlan newer = Lines("New", 90);
    newer.Labels = {"Gamma", "Delta", "Omega"};
    newer.Sections = {1, 30, 60};
    TestImage next = BuildImage(newer);
    for (bool news : {false, true}) {
        SCOPED_TRACE(news ? "news" : "no news");
        TestReader t(old);
        ScriptedWatch watch;
        watch.News.push_back(NewVersion(next));
        t.Session.Watch = &watch;
        if (news)
            t.Console.Events.push_back(0); // before the first key
        t.Char('O');
        t.Char(KeyEnter);
        ASSERT_TRUE(t.Start()); // opens the menu, which takes the keys
        EXPECT_EQ(watch.Asked, news ? 1u : 0u);
        EXPECT_EQ(LineCount(t.Session), news ? 90 : 60);
        // Omega in the new menu; in the old one no label starts with O, so Alpha stays.
        EXPECT_EQ(t.Session.View.FirstShownLine, news ? 60 : 1);
    }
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
    watch.News.push_back(NewVersion(next));
    t.Console.Events.push_back(4);
    t.Char('r');
    t.Char('q');
    KeyLoop(t.Session, &watch);
    EXPECT_EQ(t.Session.View.FirstShownLine, 8);
    EXPECT_EQ(t.RowText(24).substr(0, 7), "Old 30 ");
    EXPECT_EQ(t.Session.ChosenLines.Last, 30);
}

// A page that showed the last line shows the new last line, as less +F does; a page above
// the end keeps its top line (the first case above).
TEST(Follow, APageAtTheEndFollowsTheLinesAddedAtTheEnd) {
    struct Case {
        const char* What;
        int Lines, NewLines;
        std::uint8_t Key;
        std::uint32_t Top;
    };
    const Case cases[] = {
        {"at the end", 100, 101, scan::End, 79},
        {"at the end, many lines more", 100, 150, scan::End, 128},
        {"a short document growing past the page", 20, 30, 0, 8},
        {"a page above the end", 100, 150, scan::PgDn, 23},
    };
    for (const Case& c : cases) {
        TestReader t(Lines("Log", c.Lines));
        ASSERT_TRUE(t.Start());
        if (c.Key != 0)
            t.Scan(c.Key);
        TestImage next = BuildImage(Lines("Log", c.NewLines));
        ScriptedWatch watch;
        watch.News.push_back(NewVersion(next));
        RunWithEvents(t, watch, c.Key != 0 ? 1 : 0);
        EXPECT_EQ(t.Session.View.FirstShownLine, c.Top) << c.What;
        if (c.Key != scan::PgDn) {
            std::string last = "Log " + std::to_string(c.NewLines) + " ";
            EXPECT_EQ(t.RowText(24).substr(0, last.size()), last) << c.What;
        }
    }
}

TEST(Follow, AFaultStaysOnTheBottomRowUntilTheNextGoodVersion) {
    TestReader t(Lines("Old", 100));
    ASSERT_TRUE(t.Start());
    std::string bar = t.RowText(25);
    TestImage next = BuildImage(Lines("Old", 100));
    ScriptedWatch watch;
    watch.News.push_back(Fault("doc.tome:7: @margin takes a number from 0 to 80, not 'x'"));
    watch.News.push_back(NewVersion(next));
    t.Console.Events = {0, 2};
    t.Scan(scan::Down); // the fault stays over the bar after a key
    t.Scan(scan::Up);
    t.Char('q');
    KeyLoop(t.Session, &watch);
    EXPECT_EQ(watch.Asked, 2u);
    EXPECT_EQ(t.RowText(25), bar);
    EXPECT_EQ(t.RowText(2).substr(0, 6), "Old 1 ");

    TestReader f(Lines("Old", 100));
    ASSERT_TRUE(f.Start());
    ScriptedWatch faulty;
    faulty.News.push_back(Fault("doc.tome:7: @margin takes a number from 0 to 80, not 'x'"));
    f.Console.Events = {0};
    f.Scan(scan::Down);
    f.Char('q');
    KeyLoop(f.Session, &faulty);
    std::string shown = "doc.tome:7: @margin takes a number from 0 to 80, not 'x'";
    EXPECT_EQ(f.RowText(25), shown + std::string(80 - shown.size(), ' '));
    for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(f.AttrAt(column, 25), f.Session.View.PromptColour) << column;
    EXPECT_EQ(f.RowText(2).substr(0, 6), "Old 2 "); // the last good text stays
}

TEST(Follow, NoNewsChangesNothing) {
    TestReader t(Lines("Old", 100));
    ASSERT_TRUE(t.Start());
    TestReader plain(Lines("Old", 100));
    ASSERT_TRUE(plain.Start());
    ScriptedWatch watch;
    t.Console.Events = {0, 1};
    t.Scan(scan::Down);
    t.RunKeys(); // without the watch the events are never asked for
    EXPECT_EQ(watch.Asked, 0u);
    t.Console.Events = {0, 0};
    t.Scan(scan::Down);
    t.Console.PushChar('q');
    KeyLoop(t.Session, &watch);
    EXPECT_EQ(watch.Asked, 2u);
    plain.Scan(scan::Down);
    plain.Scan(scan::Down);
    plain.RunKeys();
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(t.RowText(row), plain.RowText(row)) << row;
}

} // namespace
} // namespace tome::test
