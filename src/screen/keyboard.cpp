// Keys from the console, with the screen brought up to date before each wait.
#include "screen/keyboard.h"

#include "support/cp437.h"

namespace tome {

// Stands between the readers of keys and the console port. The reads and waits first test whether
// the console has ended, so that nothing is presented or waited for after that, and then present
// the screen and call the port. Each key the port gives passes through Received, which handles
// Ctrl-Break and a new size before the caller sees the result.
void StartKeyboard(KeyboardState& keyboard, const ScreenState& screen) {
    keyboard.MonoScreen = CurrentVideoMode(screen) == 7;
    keyboard.InsertMode = true;
}

namespace {

// A key as read: a typed Ctrl-Break ends the console, a new size is followed.
Key Received(ScreenState& screen, Key key) {
    // Callers get EndKey in place of the typed key, so they need no case of their own for
    // Ctrl-Break.
    if (IsPlain(key, KeyCtrlBreak)) {
        screen.ConsolePort->Break();
        return EndKey;
    }
    if (key == ResizeKey)
        FollowConsoleSize(screen);
    return key;
}

} // namespace

bool ConsoleEnded(const ScreenState& screen) {
    return screen.ConsolePort != nullptr && screen.ConsolePort->Ended().has_value();
}

Key GetKey(ScreenState& screen) {
    if (ConsoleEnded(screen))
        return EndKey;
    PresentScreen(screen);
    return Received(screen, screen.ConsolePort->ReadKey());
}

Key GetCharacterKey(ScreenState& screen) {
    if (ConsoleEnded(screen))
        return EndKey;
    PresentScreen(screen);
    return Received(screen, screen.ConsolePort->ReadCharacterKey());
}

std::optional<Key> GetKeyOrEvent(ScreenState& screen, bool anyCharacter) {
    // EndKey, not an empty result, so that a caller waiting on events does not take the end for
    // news.
    if (ConsoleEnded(screen))
        return EndKey;
    PresentScreen(screen);
    std::optional<Key> key = anyCharacter ? screen.ConsolePort->ReadCharacterKeyOrEvent()
                                          : screen.ConsolePort->ReadKeyOrEvent();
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
    // A read that follows gets EndKey without blocking.
    if (ConsoleEnded(screen))
        return true;
    PresentScreen(screen);
    return screen.ConsolePort->WaitForKey(milliseconds);
}

bool EscPressed(ScreenState& screen) {
    // Keeps GetKey from blocking. An ended console reports a key waiting, so it passes this test
    // and GetKey gives EndKey.
    if (!screen.ConsolePort->KeyAvailable())
        return false;
    Key key = GetKey(screen);
    return IsPlain(key, KeyEsc) || key == EndKey;
}

std::uint64_t ClockMilliseconds(ScreenState& screen) {
    return screen.ConsolePort->Milliseconds();
}

void SoundBell(ScreenState& screen) {
    if (!ConsoleEnded(screen))
        screen.ConsolePort->Bell();
}

char32_t TypedCharacter(Key key) {
    // An extended key without a character gives 0 here; otherwise scan code 72 (Up) would be taken
    // for "H".
    if (key.Char != 0 || key.Extended)
        return key.Char;
    if (key.Code < 0x20 || key.Code == 0x7F)
        return 0;
    return Cp437ToUnicode(key.Code);
}

FixedString<255> UpperCase(std::string_view text) {
    FixedString<255> result;
    // Text past 255 bytes, the result's capacity, is cut off.
    for (char ch : text.substr(0, 255))
        result.Append(UpperCaseChar(static_cast<std::uint8_t>(ch)));
    return result;
}

} // namespace tome
