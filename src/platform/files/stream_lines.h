// A text that arrives on a pipe (standard input) shown as it arrives: what has come is held in
// memory with a sparse line index, and more is read between keys, never waiting for the writer.
#pragma once

#include "document/wide_image.h"
#include "document/wide_text.h"
#include "viewer/follow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// The most of a stream that is held: the wide text's limit, in bytes and in lines.
constexpr std::size_t StreamTextLimit = MaxWideTextBytes;
constexpr std::uint32_t StreamLineLimit = MaxWideLines;

// The note on the bottom row once a stream has passed the limit.
constexpr std::string_view StreamLimitNote =
    "Input past the limit of a wide text (96 MiB, 4,000,000 lines) is not read";

class StreamLines final : public WideLines {
  public:
    // Takes fd (open for reading: a pipe, a FIFO or a file) and closes it at the end. The
    // limits are the wide text's unless given.
    explicit StreamLines(int fd, std::size_t limit = StreamTextLimit,
                         std::uint32_t lineLimit = StreamLineLimit);
    StreamLines(const StreamLines&) = delete;
    StreamLines& operator=(const StreamLines&) = delete;
    ~StreamLines() override;

    // The lines whose line feed has arrived (and the last one once the input has ended).
    std::uint32_t LineCount() const override { return Count_; }
    // The input has ended, failed or passed the limit: nothing more is read.
    bool Counted() const override { return Ended_ || Full_; }
    // Reads what has arrived, up to about bytes, without waiting; gives Counted.
    bool CountMore(std::size_t bytes) override;
    // The last read found nothing yet: the writer has not written more.
    bool Waiting() const override { return Waiting_ && !Counted(); }
    WideLineLookup Line(std::uint32_t n) override;

    // The descriptor to sleep on for more input: readable when more has come or it ended.
    // Once Counted it wakes for ever (its end, or a writer past the limit).
    int Fd() const { return Fd_; }
    // Whether the input was cut at the limit.
    bool Full() const { return Full_; }
    // The bytes read so far.
    std::size_t Bytes() const { return Text_.size(); }

  private:
    // Counts the line feeds in Text_ from Scanned_ on.
    void CountLines();
    // Ends the count: the last line without a line feed, and the fault, each as a line. The
    // descriptor stays open: a writer past the limit waits, as it waits for less, until the
    // reader ends.
    void Finish();

    int Fd_ = -1;
    std::size_t Limit_ = 0;
    std::uint32_t LineLimit_ = 0;
    std::string Text_; // every byte read so far
    std::size_t Scanned_ = 0;
    std::size_t AfterFeed_ = 0;
    std::uint32_t Count_ = 0;
    std::vector<std::size_t> Marks_; // Marks_[k]: where line k * 16 + 1 starts
    bool Ended_ = false;
    bool Full_ = false;
    bool Waiting_ = false;
    bool Finished_ = false;
    std::string Shown_;
    std::optional<WideProblem> Fault_;
};

// The watch of a stream shown: the console sleeps on its descriptor (wakeOn), which this
// takes off again once nothing more is read, and the limit's note comes as a fault.
class StreamWatch final : public DocumentWatch {
  public:
    StreamWatch(StreamLines& lines, std::function<void(int)> wakeOn)
        : Lines_(lines), WakeOn_(std::move(wakeOn)) {}
    FollowNews Take() override;

  private:
    StreamLines& Lines_;
    std::function<void(int)> WakeOn_;
    bool Done_ = false;
};

// A wide document of the text on fd (taking it), titled "standard input", with what has
// arrived already read (up to lines for a first page), ready to read more as it comes.
struct StreamText {
    WideText Text;
    StreamLines* Lines = nullptr; // in Text, for the watch
};
StreamText OpenStreamText(int fd);

} // namespace tome
