// Scripted keys and a virtual clock; running out of keys answers Esc and is counted.
#include "headless/headless_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tome {

void HeadlessConsole::Present(const Frame& frame) {
    ++presents;
    lastFrame = *frame.cells;
    lastFrameInfo = frame;
    lastFrameInfo.cells = &lastFrame;
}

void HeadlessConsole::ScrollRows(std::uint8_t, std::uint8_t, bool) {
    ++scrolls;
}

void HeadlessConsole::PushAt(Key key, std::uint64_t atMs) {
    typedAt.resize(keys.size(), 0);
    keys.push_back(key);
    typedAt.push_back(atMs);
}

std::uint64_t HeadlessConsole::NextTypedAt() const {
    return typedAt.empty() ? 0 : typedAt.front();
}

bool HeadlessConsole::KeyAvailable() {
    if (end)
        return true;
    if (keys.empty() || clockMs < NextTypedAt())
        return false;
    if (keyDelayPolls > 0) {
        --keyDelayPolls;
        return false;
    }
    return true;
}

Key HeadlessConsole::ReadKey() {
    if (end) {
        // A loop that read on after the end would spin for ever: give up instead.
        if (++readsAfterEnd > 10000) {
            std::fputs("headless console: keys read on after the end\n", stderr);
            std::abort();
        }
        return EndKey;
    }
    if (!keys.empty())
        clockMs = std::max(clockMs, NextTypedAt());
    readTimes.push_back(clockMs);
    if (keys.empty()) {
        // A script that ran out would otherwise block for ever; answer Esc and give up
        // after many so a faulty test ends instead of hanging.
        if (++readsPastEnd > 10000) {
            std::fputs("headless console: key script ran out\n", stderr);
            std::abort();
        }
        if (windDownWhenOut) {
            static constexpr std::uint8_t WindDown[] = {27, 'N', 'q'};
            return Key{false, WindDown[readsPastEnd % 3]};
        }
        return Key{false, 27};
    }
    Key key = keys.front();
    keys.pop_front();
    if (!typedAt.empty())
        typedAt.pop_front();
    if (key == EndKey) {
        EndHere(ConsoleEnd::EndOfInput);
        return EndKey;
    }
    if (key == ResizeKey && !resizes.empty()) {
        rows_ = resizes.front().first;
        columns_ = resizes.front().second;
        resizes.pop_front();
    }
    ++keysRead;
    return key;
}

std::optional<Key> HeadlessConsole::ReadKeyOrEvent() {
    if (end)
        return ReadKey();
    if (!events.empty() && events.front() <= keysRead) {
        events.pop_front();
        return std::nullopt;
    }
    return ReadKey();
}

void HeadlessConsole::Wait(unsigned milliseconds) {
    clockMs += milliseconds;
}

bool HeadlessConsole::WaitForKey(unsigned milliseconds) {
    if (end)
        return true;
    if (!keys.empty() && NextTypedAt() <= clockMs + milliseconds) {
        clockMs = std::max(clockMs, NextTypedAt());
        return true;
    }
    clockMs += milliseconds;
    return false;
}

std::uint64_t HeadlessConsole::Milliseconds() {
    std::uint64_t now = clockMs;
    clockMs += msPerClockRead;
    return now;
}

void HeadlessConsole::EndHere(ConsoleEnd why) {
    if (end)
        return;
    end = why;
    presentsAtEnd = presents;
}

} // namespace tome
