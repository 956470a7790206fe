// A console in memory for tests: scripted keys, a virtual clock, the frames it was shown.
#pragma once

#include "screen/console.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace tome {

class HeadlessConsole : public Console {
  public:
    explicit HeadlessConsole(std::uint8_t rows = 25, bool colour = true)
        : rows_(rows), colour_(colour) {}

    std::uint8_t Rows() const override { return rows_; }
    std::uint8_t Columns() const override { return columns_; }
    bool ColourCapable() const override { return colour_; }
    void Present(const Frame& frame) override;
    void ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) override;
    bool KeyAvailable() override;
    Key ReadKey() override;
    std::optional<Key> ReadKeyOrEvent() override;
    void Wait(unsigned milliseconds) override;
    bool WaitForKey(unsigned milliseconds) override;
    std::uint64_t Milliseconds() override;
    void Bell() override { ++bells; }
    std::optional<ConsoleEnd> Ended() const override { return end; }
    void Break() override { EndHere(ConsoleEnd::Break); }

    // Queues keys for ReadKey.
    void Push(Key key) { keys.push_back(key); }
    void PushChar(std::uint8_t c) { keys.push_back(Key{false, c}); }
    void PushScan(std::uint8_t code) { keys.push_back(Key{true, code}); }
    // Queues a key that is typed when the clock reaches atMs.
    void PushAt(Key key, std::uint64_t atMs);
    // Queues the end of input: reading it ends the console as a hung-up terminal does.
    void PushEndOfInput() { keys.push_back(EndKey); }
    // Queues a change to the given size, which ReadKey makes as it gives ResizeKey.
    void PushResize(std::uint8_t rows, std::uint8_t columns = ScreenColumns) {
        keys.push_back(ResizeKey);
        resizes.push_back({rows, columns});
    }

    std::deque<Key> keys;
    std::deque<std::pair<std::uint8_t, std::uint8_t>> resizes; // sizes of the queued ResizeKeys
    // Events for ReadKeyOrEvent: each one comes once this many keys have been read.
    std::deque<unsigned> events;
    unsigned keysRead = 0;
    // A key that becomes available only after this many more KeyAvailable tests (0: at once).
    unsigned keyDelayPolls = 0;
    std::uint64_t clockMs = 0; // advanced by Wait, WaitForKey and reading the clock
    // typedAt[i] is the clock time at which keys[i] is typed (PushAt); keys past its end are
    // typed at once. Before that time the key is not available, a WaitForKey that reaches
    // it ends there and ReadKey waits until then.
    std::deque<std::uint64_t> typedAt;
    // Each Milliseconds call moves the clock on by this much, as work takes time.
    unsigned msPerClockRead = 0;
    unsigned bells = 0;
    unsigned presents = 0;
    unsigned scrolls = 0;
    unsigned readsPastEnd = 0; // ReadKey calls with no key queued (each answered with Esc)
    // When the script has run out, answer Esc, N and q in turn instead of Esc alone: that
    // ends any dialog and then the key loop, for runs driven by arbitrary keys.
    bool windDownWhenOut = false;
    // How the console ended, once it has; then every read gives EndKey and KeyAvailable
    // and WaitForKey are true, as on the terminal.
    std::optional<ConsoleEnd> end;
    unsigned presentsAtEnd = 0; // presents counted when the console ended
    unsigned readsAfterEnd = 0; // reads that got EndKey
    std::vector<Cell> lastFrame;
    Frame lastFrameInfo;
    // The clock time at which each key was read, for checking waits.
    std::vector<std::uint64_t> readTimes;

  private:
    void EndHere(ConsoleEnd why);
    std::uint64_t NextTypedAt() const;
    std::uint8_t rows_;
    std::uint8_t columns_ = ScreenColumns;
    bool colour_;
};

} // namespace tome
