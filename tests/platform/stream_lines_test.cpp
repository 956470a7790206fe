#include "platform/files/stream_lines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tome::test {
namespace {

// A pipe the test writes into, its read end taken by the lines.
struct FedPipe {
    FedPipe() {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        Read = ends[0];
        Write = ends[1];
    }
    ~FedPipe() { End(); }
    void Feed(const std::string& text) const {
        EXPECT_EQ(write(Write, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void End() {
        if (Write >= 0)
            close(Write);
        Write = -1;
    }
    int Read = -1;
    int Write = -1;
};

std::string Numbered(int from, int to) {
    std::string text;
    for (int k = from; k <= to; ++k)
        text += "line " + std::to_string(k) + "\n";
    return text;
}

std::string LineOf(WideLines& lines, std::uint32_t n) {
    WideLineLookup found = lines.Line(n);
    EXPECT_FALSE(found.Problem) << n;
    return std::string(found.Line);
}

// Counts what has come, as CountInBackground does: until the input ends or waits.
void CountWhatCame(StreamLines& lines) {
    while (!lines.CountMore(std::size_t{4} << 20) && !lines.Waiting()) {
    }
}

TEST(StreamLines, LinesShowAsTheyArriveAndTheLastOneOnceTheInputEnds) {
    FedPipe pipe;
    StreamLines lines(pipe.Read);
    pipe.Feed(Numbered(1, 40) + "half of 41");
    CountWhatCame(lines);
    // The first page is there before the input ends; the line without its feed is not yet.
    EXPECT_FALSE(lines.Counted());
    EXPECT_TRUE(lines.Waiting());
    EXPECT_EQ(lines.LineCount(), 40u);
    for (std::uint32_t n : {1u, 15u, 16u, 17u, 32u, 33u, 40u})
        EXPECT_EQ(LineOf(lines, n), "line " + std::to_string(n));
    EXPECT_TRUE(lines.Line(41).Line.empty());
    pipe.Feed(", the rest\r\n" + Numbered(42, 50) + "last, without a line feed");
    CountWhatCame(lines);
    EXPECT_EQ(lines.LineCount(), 50u);
    EXPECT_EQ(LineOf(lines, 41), "half of 41, the rest");
    pipe.End();
    EXPECT_TRUE(lines.CountMore(1));
    EXPECT_FALSE(lines.Waiting());
    EXPECT_EQ(lines.LineCount(), 51u);
    EXPECT_EQ(LineOf(lines, 51), "last, without a line feed");
    EXPECT_EQ(LineOf(lines, 50), "line 50");
}

TEST(StreamLines, AStepReadsNoMoreThanItIsGiven) {
    FedPipe pipe;
    StreamLines lines(pipe.Read);
    pipe.Feed(Numbered(1, 4000)); // 40 KB, in the pipe at once
    EXPECT_FALSE(lines.CountMore(100));
    EXPECT_EQ(lines.Bytes(), 100u);
    EXPECT_FALSE(lines.Waiting());
    CountWhatCame(lines);
    EXPECT_EQ(lines.LineCount(), 4000u);
    EXPECT_EQ(LineOf(lines, 4000), "line 4000");
}

// Past either limit nothing more is read, and the text ends with what the limit allows.
TEST(StreamLines, InputPastTheLimitIsReadNoFurther) {
    struct LimitCase {
        const char* Name;
        std::size_t Bytes;
        std::uint32_t Lines;
        std::uint32_t Count;  // the lines held
        std::string LastLine; // the last of them
        std::size_t BytesHeld;
        bool RestInPipe; // a byte limit reads no byte past it
    };
    const std::vector<LimitCase> cases = {
        // 9 lines of 7 bytes, one of 8 and 4 bytes of the eleventh, shown as a line.
        {"Bytes", 75, 1000, 11, "line", 75, true},
        {"Lines", 1u << 20, 5, 5, "line 5", 35, false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FedPipe pipe;
        StreamLines lines(pipe.Read, c.Bytes, c.Lines);
        pipe.Feed(Numbered(1, 9) + Numbered(10, 300));
        CountWhatCame(lines);
        EXPECT_TRUE(lines.Counted());
        EXPECT_TRUE(lines.Full());
        EXPECT_EQ(lines.LineCount(), c.Count);
        EXPECT_EQ(LineOf(lines, c.Count), c.LastLine);
        EXPECT_EQ(lines.Bytes(), c.BytesHeld);
        // The writer's text past the limit stays in the pipe, unread.
        char next = 0;
        if (c.RestInPipe) {
            EXPECT_EQ(read(lines.Fd(), &next, 1), 1);
        }
    }
}

// The watch leaves the console's event source alone while input may come, takes it away once
// nothing more is read, and brings the limit's note.
TEST(StreamWatch, TakesTheEventSourceAwayAtTheEnd) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "at the limit" : "at the end");
        FedPipe pipe;
        StreamLines lines(pipe.Read, full ? 100 : StreamTextLimit);
        std::vector<int> wakes;
        StreamWatch watch(lines, [&wakes](int fd) { wakes.push_back(fd); });
        pipe.Feed(Numbered(1, 3));
        CountWhatCame(lines);
        EXPECT_EQ(watch.Take().Kind, FollowNews::Kind::Nothing);
        EXPECT_TRUE(wakes.empty());
        if (full)
            pipe.Feed(Numbered(4, 30)); // past 100 bytes
        else
            pipe.End();
        CountWhatCame(lines);
        FollowNews news = watch.Take();
        EXPECT_EQ(news.Kind, full ? FollowNews::Kind::Fault : FollowNews::Kind::Nothing);
        EXPECT_EQ(news.Fault, full ? std::string(StreamLimitNote) : std::string());
        EXPECT_EQ(wakes, std::vector<int>{-1});
        EXPECT_EQ(watch.Take().Kind, FollowNews::Kind::Nothing);
        EXPECT_EQ(wakes.size(), 1u);
    }
}

TEST(StreamText, OpensWithWhatHasArrivedTitledStandardInput) {
    FedPipe pipe;
    pipe.Feed(Numbered(1, 300));
    StreamText opened = OpenStreamText(dup(pipe.Read));
    close(pipe.Read);
    EXPECT_EQ(opened.Text.Fields.Title, "standard input");
    ASSERT_NE(opened.Lines, nullptr);
    EXPECT_EQ(opened.Text.Lines.get(), opened.Lines);
    EXPECT_GE(opened.Lines->LineCount(), 256u);
    EXPECT_FALSE(opened.Lines->Counted());
}

} // namespace
} // namespace tome::test
