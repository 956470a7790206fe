// Reading a stream as it arrives, counting its lines as they come.
#include "platform/files/stream_lines.h"

#include "document/text_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace tome {

namespace {

constexpr std::size_t ReadChunk = 64u << 10;
// As in TextFileLines: a line between two marks is found by reading on from the mark before.
constexpr std::uint32_t MarkEvery = 16;

// Whether fd has something to read (bytes, or its end) at once.
bool Readable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    int n;
    do
        n = poll(&ready, 1, 0);
    while (n < 0 && errno == EINTR);
    // A hang-up or an error counts as readable too, so that the read that follows meets the end or
    // the fault.
    return n > 0;
}

} // namespace

StreamLines::StreamLines(int fd, std::size_t limit, std::uint32_t lineLimit)
    : Fd_(fd), Limit_(limit), LineLimit_(lineLimit), Marks_{0} {}

StreamLines::~StreamLines() {
    if (Fd_ >= 0)
        close(Fd_);
}

// Starts at Scanned_, so a long line arriving in pieces is not searched again from its beginning.
// AfterFeed_ is left at the start of the line still unfinished.
void StreamLines::CountLines() {
    const char* begin = Text_.data();
    const char* end = begin + Text_.size();
    for (const char* p = begin + Scanned_; p < end;) {
        // Reached only when bytes follow the last allowed line; a text that ends exactly with that
        // line's feed is not cut.
        if (Count_ >= LineLimit_) {
            // The text is cut after the last line the limit allows.
            Text_.resize(AfterFeed_);
            Full_ = true;
            break;
        }
        const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (found == nullptr)
            break;
        p = static_cast<const char*>(found) + 1;
        AfterFeed_ = static_cast<std::size_t>(p - begin);
        if (++Count_ % MarkEvery == 0)
            Marks_.push_back(AfterFeed_);
    }
    Scanned_ = Text_.size();
}

// For "ab\ncd" one feed is counted and AfterFeed_ is 3 of 5 bytes, so "cd" makes the count 2; a
// fault would make it 3. Running it twice would add these lines again, which Finished_ prevents.
void StreamLines::Finish() {
    Count_ += (AfterFeed_ < Text_.size() ? 1u : 0u) + (Fault_ ? 1u : 0u);
    Finished_ = true;
}

bool StreamLines::CountMore(std::size_t bytes) {
    std::size_t done = 0;
    Waiting_ = false;
    while (!Counted() && done < bytes) {
        if (!Readable(Fd_)) {
            Waiting_ = true;
            break;
        }
        // Text_ can reach Limit_ but not pass it, and reaching it sets Full_ and ends the loop, so
        // the subtraction does not wrap.
        const std::size_t want = std::min({ReadChunk, Limit_ - Text_.size(), bytes - done});
        const std::size_t old = Text_.size();
        Text_.resize(old + want);
        ssize_t n = read(Fd_, Text_.data() + old, want);
        // Text_ was grown to make room for the read; it shrinks back to what came, and a failed
        // read's -1 counts as no bytes.
        Text_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            Fault_ = WideProblem{WideFault::Damaged,
                                 std::string("the input cannot be read: ") + std::strerror(errno)};
        if (n <= 0) {
            Ended_ = true;
            break;
        }
        done += static_cast<std::size_t>(n);
        CountLines();
        if (Text_.size() >= Limit_)
            Full_ = true;
    }
    if (Counted() && !Finished_)
        Finish();
    return Counted();
}

WideLineLookup StreamLines::Line(std::uint32_t n) {
    if (n < 1 || n > Count_)
        return {};
    // Finish counts the fault as the last line, which has no text in Text_ and must be answered
    // before the marks are used.
    if (Fault_ && n == Count_)
        return {{}, Fault_};
    std::string_view text(Text_);
    std::size_t begin = Marks_[(n - 1) / MarkEvery];
    for (std::uint32_t skip = (n - 1) % MarkEvery; skip > 0; --skip)
        begin = std::min(text.find('\n', begin), text.size() - 1) + 1;
    std::size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view raw = text.substr(begin, std::min(end - begin, MaxWideLineBytes));
    if (raw.ends_with('\r'))
        raw.remove_suffix(1);
    Shown_.clear();
    AppendTextLine(raw, Shown_);
    return {Shown_, std::nullopt};
}

// Gives its news once: Done_ makes later calls return empty news. Only the limit is told here; a
// read error is shown as the text's last line instead.
FollowNews StreamWatch::Take() {
    FollowNews news;
    if (Done_ || !Lines_.Counted())
        return news;
    Done_ = true;
    WakeOn_(-1); // its end would wake the loop for ever
    if (Lines_.Full()) {
        news.Kind = FollowNews::Kind::Fault;
        news.Fault = std::string(StreamLimitNote);
    }
    return news;
}

StreamText OpenStreamText(int fd) {
    auto lines = std::make_unique<StreamLines>(fd);
    StreamText opened;
    // Taken before lines is moved from; the move hands on the same object, so the pointer holds as
    // long as the WideText keeps it.
    opened.Lines = lines.get();
    // What has arrived already, up to lines for a tall first page.
    while (lines->LineCount() < 256 && !lines->CountMore(ReadChunk) && !lines->Waiting()) {
    }
    opened.Text.Fields.Title = "standard input";
    opened.Text.Lines = std::move(lines);
    return opened;
}

} // namespace tome
