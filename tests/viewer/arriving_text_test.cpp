// The key loop on a text that arrives while it is shown: what it reads between keys, what it
// draws, End following the text, and no reading while nothing has come.
#include "fixture/pc_keys.h"
#include "fixture/test_reader.h"
#include "viewer/follow.h"
#include "viewer/key_loop.h"

#include <gtest/gtest.h>

#include <deque>

namespace tome::test {
namespace {

// Lines that arrive when the test says so, read by CountMore as a pipe's are.
class ArrivingLines final : public WideLines {
  public:
    explicit ArrivingLines(std::uint32_t arrived) : Arrived(arrived) {}
    std::uint32_t LineCount() const override { return Known_; }
    bool Counted() const override { return Ended && Known_ == Arrived; }
    bool CountMore(std::size_t) override {
        ++Reads;
        Waiting_ = Known_ == Arrived && !Ended;
        Known_ = Arrived;
        return Counted();
    }
    bool Waiting() const override { return Waiting_ && !Counted(); }
    WideLineLookup Line(std::uint32_t n) override {
        Shown_ = "line " + std::to_string(n);
        return {Shown_, std::nullopt};
    }

    std::uint32_t Arrived = 0;
    bool Ended = false;
    unsigned Reads = 0; // CountMore calls

  private:
    std::uint32_t Known_ = 0;
    bool Waiting_ = false;
    std::string Shown_;
};

// Each event of the console brings the next batch of lines (or the input's end).
struct ArrivalWatch : DocumentWatch {
    ArrivingLines* Lines = nullptr;
    std::deque<std::uint32_t> Batches; // 0: the input ends
    FollowNews Take() override {
        if (!Batches.empty()) {
            if (Batches.front() == 0)
                Lines->Ended = true;
            else
                Lines->Arrived += Batches.front();
            Batches.pop_front();
        }
        return {};
    }
};

struct ArrivalCase {
    const char* What;
    std::uint32_t First;                // lines there at the start
    std::vector<Key> Keys;              // before the arrivals
    std::vector<std::uint32_t> Batches; // one for each event, after the keys
    std::vector<Key> KeysAfter;         // after the arrivals
    std::uint32_t FirstShown;
    std::string LastRow; // the bottom text row as shown
    std::string Percent; // the bottom bar's percentage
};

TEST(ArrivingText, RowsFillEndFollowsAndTheCountEnds) {
    const ArrivalCase cases[] = {
        {"a short first page fills as lines come", 5, {}, {100}, {}, 1, "line 23", "?%"},
        {"End follows the text as it grows",
         50,
         {Key{true, scan::End}},
         {100, 100},
         {},
         228,
         "line 250",
         "?%"},
        {"a key after End stops the following",
         50,
         {Key{true, scan::End}, Key{true, scan::Up}},
         {100},
         {},
         27,
         "line 49",
         "?%"},
        {"the input's end shows the percentage",
         5,
         {},
         {100, 0},
         {Key{true, scan::End}},
         83,
         "line 105",
         "100%"},
    };
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(c.What);
        TestReader t(WideFields{}, {});
        auto owned = std::make_unique<ArrivingLines>(c.First);
        ArrivingLines& lines = *owned;
        t.Wide.Lines = std::move(owned);
        ASSERT_TRUE(t.Start());
        ArrivalWatch watch;
        watch.Lines = &lines;
        // Each key is typed a second after the one before, so none waits while the loop reads.
        std::uint64_t at = 0;
        for (Key key : c.Keys)
            t.Console.PushAt(key, at += 1000);
        for (std::uint32_t batch : c.Batches) {
            watch.Batches.push_back(batch);
            t.Console.Events.push_back(static_cast<unsigned>(c.Keys.size()));
        }
        for (Key key : c.KeysAfter)
            t.Console.PushAt(key, at += 1000);
        t.Console.PushAt(Key{false, 'q'}, at + 1000);
        KeyLoop(t.Session, &watch);
        EXPECT_EQ(t.Session.View.FirstShownLine, c.FirstShown);
        EXPECT_EQ(t.ShownRowText(24).substr(0, c.LastRow.size() + 1), c.LastRow + " ");
        EXPECT_NE(t.ShownRowText(25).find(c.Percent), std::string::npos) << t.ShownRowText(25);
        // One read as each wait ends (a key or an event), none in a loop while nothing came.
        EXPECT_LE(lines.Reads, 2 * (c.Keys.size() + c.Batches.size() + c.KeysAfter.size() + 2));
    }
}

// A writer that never pauses: each read finds ten more lines, until a million have come.
class FloodLines final : public WideLines {
  public:
    std::uint32_t LineCount() const override { return Known_; }
    bool Counted() const override { return Known_ >= 1'000'000; }
    bool CountMore(std::size_t) override {
        Known_ += 10;
        return Counted();
    }
    WideLineLookup Line(std::uint32_t n) override {
        Shown_ = "line " + std::to_string(n);
        return {Shown_, std::nullopt};
    }

  private:
    std::uint32_t Known_ = 0;
    std::string Shown_;
};

// The first page shows once its lines have come, not once the writer pauses or ends.
TEST(ArrivingText, AWriterThatNeverPausesHasItsFirstPageShown) {
    TestReader t(WideFields{}, {});
    t.Wide.Lines = std::make_unique<FloodLines>();
    ASSERT_TRUE(t.Start());
    ArrivalWatch watch;
    t.Console.PushAt(Key{false, 'q'}, 1000);
    KeyLoop(t.Session, &watch);
    EXPECT_EQ(t.ShownRowText(24).substr(0, 8), "line 23 ");
    EXPECT_LT(t.Session.Wide->Lines->LineCount(), 1'000'000u);
}

} // namespace
} // namespace tome::test
