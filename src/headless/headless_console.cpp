// Scripted keys and a virtual clock; running out of keys answers Esc and is counted.
#include "headless/headless_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tome {

// Plays a key script against a clock that moves only when told to, and records what was presented.
// The key queue and its typing times are consumed from the front together, and reads and waits
// carry the clock forward to the time of the key they reach. Once the console has ended, the queue
// is no longer read and each read gives EndKey.
void HeadlessConsole::Present(const Frame& frame) {
    ++Presents;
    LastFrame = *frame.Cells;
    LastFrameInfo = frame;
    // Points at the copy, since the caller's cells may change or go after this call.
    LastFrameInfo.Cells = &LastFrame;
}

void HeadlessConsole::ScrollRows(std::uint8_t, std::uint8_t, bool) {
    ++Scrolls;
}

void HeadlessConsole::PushAt(Key key, std::uint64_t atMs) {
    // Pads with zeros for keys queued without a time: two plain keys, then one at 500, give 0, 0,
    // 500.
    TypedAt.resize(Keys.size(), 0);
    Keys.push_back(key);
    TypedAt.push_back(atMs);
}

std::uint64_t HeadlessConsole::NextTypedAt() const {
    return TypedAt.empty() ? 0 : TypedAt.front();
}

void HeadlessConsole::PassOverCharactersBeyondCp437(std::uint64_t by) {
    while (!Keys.empty() && BeyondCp437(Keys.front()) && NextTypedAt() <= by) {
        ClockMs = std::max(ClockMs, NextTypedAt());
        Keys.pop_front();
        if (!TypedAt.empty())
            TypedAt.pop_front();
    }
}

bool HeadlessConsole::KeyAvailable() {
    if (End)
        return true;
    PassOverCharactersBeyondCp437(ClockMs);
    if (Keys.empty() || ClockMs < NextTypedAt())
        return false;
    if (KeyDelayPolls > 0) {
        --KeyDelayPolls;
        return false;
    }
    return true;
}

Key HeadlessConsole::NextKey(bool anyCharacter) {
    // A read blocks, so it passes over such characters however late they are typed, and the clock
    // moves to their times.
    if (!anyCharacter)
        PassOverCharactersBeyondCp437(std::numeric_limits<std::uint64_t>::max());
    if (End) {
        // A loop that read on after the end would spin for ever: give up instead.
        if (++ReadsAfterEnd > 10000) {
            std::fputs("headless console: keys read on after the end\n", stderr);
            std::abort();
        }
        return EndKey;
    }
    if (!Keys.empty())
        ClockMs = std::max(ClockMs, NextTypedAt());
    ReadTimes.push_back(ClockMs);
    if (Keys.empty()) {
        // A script that ran out would otherwise block for ever; answer Esc and give up
        // after many so a faulty test ends instead of hanging.
        if (++ReadsPastEnd > 10000) {
            std::fputs("headless console: key script ran out\n", stderr);
            std::abort();
        }
        if (WindDownWhenOut) {
            static constexpr std::uint8_t WindDown[] = {27, 'N', 'q'};
            // The count was already raised above, so the first answer is N, then q, then Esc.
            return Key{false, WindDown[ReadsPastEnd % 3]};
        }
        return Key{false, 27};
    }
    Key key = Keys.front();
    Keys.pop_front();
    if (!TypedAt.empty())
        TypedAt.pop_front();
    // Returns before KeysRead is raised, so the end doesn't count as a key.
    if (key == EndKey) {
        EndHere(ConsoleEnd::EndOfInput);
        return EndKey;
    }
    if (key == ResizeKey && !Resizes.empty()) {
        Rows_ = Resizes.front().first;
        Columns_ = Resizes.front().second;
        Resizes.pop_front();
    }
    ++KeysRead;
    return key;
}

std::optional<Key> HeadlessConsole::ReadKeyOrEvent() {
    // An event takes no key: with Events 0 and 2, one comes first, then two keys, then the other.
    if (!End && !Events.empty() && Events.front() <= KeysRead) {
        Events.pop_front();
        return std::nullopt;
    }
    return ReadKey();
}

std::optional<Key> HeadlessConsole::ReadCharacterKeyOrEvent() {
    if (!End && !Events.empty() && Events.front() <= KeysRead) {
        Events.pop_front();
        return std::nullopt;
    }
    return ReadCharacterKey();
}

void HeadlessConsole::Wait(unsigned milliseconds) {
    ClockMs += milliseconds;
}

bool HeadlessConsole::WaitForKey(unsigned milliseconds) {
    if (End)
        return true;
    PassOverCharactersBeyondCp437(ClockMs + milliseconds);
    // At clock 100 with a wait of 50, a key typed at 130 gives true at 130; one at 160 gives false
    // at 150.
    if (!Keys.empty() && NextTypedAt() <= ClockMs + milliseconds) {
        ClockMs = std::max(ClockMs, NextTypedAt());
        return true;
    }
    ClockMs += milliseconds;
    return false;
}

std::uint64_t HeadlessConsole::Milliseconds() {
    std::uint64_t now = ClockMs;
    ClockMs += MsPerClockRead;
    return now;
}

void HeadlessConsole::EndHere(ConsoleEnd why) {
    // The first ending stands, with its count of presents.
    if (End)
        return;
    End = why;
    PresentsAtEnd = Presents;
}

} // namespace tome
