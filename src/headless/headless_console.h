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
        : Rows_(rows), Colour_(colour) {}

    std::uint8_t Rows() const override { return Rows_; }
    std::uint8_t Columns() const override { return Columns_; }
    bool ColourCapable() const override { return Colour_; }
    void Present(const Frame& frame) override;
    void ScrollRows(std::uint8_t top, std::uint8_t bottom, bool down) override;
    bool KeyAvailable() override;
    Key ReadKey() override { return NextKey(false); }
    Key ReadCharacterKey() override { return NextKey(true); }
    std::optional<Key> ReadKeyOrEvent() override;
    std::optional<Key> ReadCharacterKeyOrEvent() override;
    void Wait(unsigned milliseconds) override;
    bool WaitForKey(unsigned milliseconds) override;
    std::uint64_t Milliseconds() override;
    void Bell() override { ++Bells; }
    std::optional<ConsoleEnd> Ended() const override { return End; }
    void Break() override { EndHere(ConsoleEnd::Break); }

    // Queues keys for ReadKey.
    void Push(Key key) { Keys.push_back(key); }
    void PushChar(std::uint8_t c) { Keys.push_back(Key{false, c}); }
    void PushScan(std::uint8_t code) { Keys.push_back(Key{true, code}); }
    // Queues a key that is typed when the clock reaches atMs.
    void PushAt(Key key, std::uint64_t atMs);
    // Queues the end of input: reading it ends the console as a hung-up terminal does.
    void PushEndOfInput() { Keys.push_back(EndKey); }
    // Queues a change to the given size, which ReadKey makes as it gives ResizeKey.
    void PushResize(std::uint8_t rows, std::uint8_t columns = ScreenColumns) {
        Keys.push_back(ResizeKey);
        Resizes.push_back({rows, columns});
    }

    std::deque<Key> Keys;
    std::deque<std::pair<std::uint8_t, std::uint8_t>> Resizes; // sizes of the queued ResizeKeys
    // Events for ReadKeyOrEvent: each one comes once this many keys have been read.
    std::deque<unsigned> Events;
    unsigned KeysRead = 0;
    // A key that becomes available only after this many more KeyAvailable tests (0: at once).
    unsigned KeyDelayPolls = 0;
    std::uint64_t ClockMs = 0; // advanced by Wait, WaitForKey and reading the clock
    // typedAt[i] is the clock time at which keys[i] is typed (PushAt); keys past its end are
    // typed at once. Before that time the key is not available, a WaitForKey that reaches
    // it ends there and ReadKey waits until then.
    std::deque<std::uint64_t> TypedAt;
    // Each Milliseconds call moves the clock on by this much, as work takes time.
    unsigned MsPerClockRead = 0;
    unsigned Bells = 0;
    unsigned Presents = 0;
    unsigned Scrolls = 0;
    unsigned ReadsPastEnd = 0; // ReadKey calls with no key queued (each answered with Esc)
    // When the script has run out, answer Esc, N and q in turn instead of Esc alone: that
    // ends any dialog and then the key loop, for runs driven by arbitrary keys.
    bool WindDownWhenOut = false;
    // How the console ended, once it has; then every read gives EndKey and KeyAvailable
    // and WaitForKey are true, as on the terminal.
    std::optional<ConsoleEnd> End;
    unsigned PresentsAtEnd = 0; // presents counted when the console ended
    unsigned ReadsAfterEnd = 0; // reads that got EndKey
    std::vector<Cell> LastFrame;
    Frame LastFrameInfo;
    // The clock time at which each key was read, for checking waits.
    std::vector<std::uint64_t> ReadTimes;

  private:
    void EndHere(ConsoleEnd why);
    Key NextKey(bool anyCharacter);
    // Drops the characters that code page 437 lacks typed by the clock time `by` at the
    // queue's front, as the terminal console passes them over.
    void PassOverCharactersBeyondCp437(std::uint64_t by);
    std::uint64_t NextTypedAt() const;
    std::uint8_t Rows_;
    std::uint8_t Columns_ = ScreenColumns;
    bool Colour_;
};

} // namespace tome
