// Keys from the console, with the screen brought up to date before each wait.
#include "screen/keyboard.h"

namespace tome {

// Needs screen.colour as DetectVideo set it, because mode 7 is reported only while that flag is
// false. The result is stored once, so FieldColour and FieldCursor use it without asking the
// screen again.
void StartKeyboard(KeyboardState& keyboard, const ScreenState& screen) {
    keyboard.MonoScreen = CurrentVideoMode(screen) == 7;
    keyboard.InsertMode = true;
}

Key GetKey(ScreenState& screen) {
    PresentScreen(screen);
    Key key = screen.console->ReadKey();
    if (IsPlain(key, KeyCtrlBreak))
        screen.console->Break();
    // The buffer takes its new size before the key is returned, since a caller such as EditLine
    // reads screen.rows and draws as soon as it sees ResizeKey.
    if (key == ResizeKey)
        FollowConsoleSize(screen);
    return key;
}

std::optional<Key> GetKeyOrEvent(ScreenState& screen) {
    PresentScreen(screen);
    std::optional<Key> key = screen.console->ReadKeyOrEvent();
    if (key && IsPlain(*key, KeyCtrlBreak))
        screen.console->Break();
    // An empty optional compares unequal to ResizeKey, so a wait that ended without a key passes
    // through untouched.
    if (key == ResizeKey)
        FollowConsoleSize(screen);
    return key;
}

void WaitMilliseconds(ScreenState& screen, unsigned milliseconds) {
    PresentScreen(screen);
    screen.console->Wait(milliseconds);
}

bool WaitMillisecondsOrKey(ScreenState& screen, unsigned milliseconds) {
    PresentScreen(screen);
    return screen.console->WaitForKey(milliseconds);
}

bool EscPressed(ScreenState& screen) {
    // GetKey blocks, so it is reached only once a key is waiting. Going through it also lets
    // Ctrl-Break end the program during a long command.
    return screen.console->KeyAvailable() && IsPlain(GetKey(screen), KeyEsc);
}

std::uint64_t ClockMilliseconds(ScreenState& screen) {
    return screen.console->Milliseconds();
}

void SoundBell(ScreenState& screen) {
    screen.console->Bell();
}

FixedString<255> UpperCase(std::string_view text) {
    FixedString<255> result;
    // The cut matches the capacity of the result, so text beyond 255 characters is dropped before
    // it is appended.
    for (char ch : text.substr(0, 255))
        result.Append(UpperCaseChar(static_cast<std::uint8_t>(ch)));
    return result;
}

} // namespace tome
