// Keys from the console, with the screen brought up to date before each wait.
#include "screen/keyboard.h"

namespace tome {

void StartKeyboard(KeyboardState& keyboard, const ScreenState& screen) {
    keyboard.MonoScreen = CurrentVideoMode(screen) == 7;
    keyboard.InsertMode = true;
}

namespace {

// A key as read: a typed Ctrl-Break ends the console, a new size is followed.
Key Received(ScreenState& screen, Key key) {
    if (IsPlain(key, KeyCtrlBreak)) {
        screen.ConsolePort->Break();
        return EndKey;
    }
    if (key == ResizeKey)
        FollowConsoleSize(screen);
    return key;
}

// A character that code page 437 lacks, which only a field for any script takes.
constexpr bool BeyondCp437(Key key) {
    return key.Extended && key.Code == 0 && key.Meta == 0 && key.Char != 0;
}

} // namespace

bool ConsoleEnded(const ScreenState& screen) {
    return screen.ConsolePort != nullptr && screen.ConsolePort->Ended().has_value();
}

Key GetCharacterKey(ScreenState& screen) {
    if (ConsoleEnded(screen))
        return EndKey;
    PresentScreen(screen);
    return Received(screen, screen.ConsolePort->ReadKey());
}

Key GetKey(ScreenState& screen) {
    Key key = GetCharacterKey(screen);
    while (BeyondCp437(key))
        key = GetCharacterKey(screen);
    return key;
}

std::optional<Key> GetKeyOrEvent(ScreenState& screen) {
    if (ConsoleEnded(screen))
        return EndKey;
    PresentScreen(screen);
    std::optional<Key> key = screen.ConsolePort->ReadKeyOrEvent();
    while (key && BeyondCp437(*key))
        key = screen.ConsolePort->ReadKeyOrEvent();
    if (!key)
        return key;
    return Received(screen, *key);
}

void WaitMilliseconds(ScreenState& screen, unsigned milliseconds) {
    if (ConsoleEnded(screen))
        return;
    PresentScreen(screen);
    screen.ConsolePort->Wait(milliseconds);
}

bool WaitMillisecondsOrKey(ScreenState& screen, unsigned milliseconds) {
    if (ConsoleEnded(screen))
        return true;
    PresentScreen(screen);
    return screen.ConsolePort->WaitForKey(milliseconds);
}

bool EscPressed(ScreenState& screen) {
    if (!screen.ConsolePort->KeyAvailable())
        return false;
    Key key = GetCharacterKey(screen); // one key: a character of any script is dropped too
    return IsPlain(key, KeyEsc) || key == EndKey;
}

std::uint64_t ClockMilliseconds(ScreenState& screen) {
    return screen.ConsolePort->Milliseconds();
}

void SoundBell(ScreenState& screen) {
    if (!ConsoleEnded(screen))
        screen.ConsolePort->Bell();
}

FixedString<255> UpperCase(std::string_view text) {
    FixedString<255> result;
    for (char ch : text.substr(0, 255))
        result.Append(UpperCaseChar(static_cast<std::uint8_t>(ch)));
    return result;
}

} // namespace tome
