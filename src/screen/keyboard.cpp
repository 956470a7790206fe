// GetKey over the console's two-read protocol for extended keys.
#include "screen/keyboard.h"

namespace tome {

namespace {

// The console hands an extended key over as 0 and then its scan code, which it holds.
std::uint8_t ConsoleReadChar(ScreenState& screen) {
    if (screen.pendingScanCode) {
        screen.pendingScanCode = false;
        return screen.scanCode;
    }
    Key key = screen.console->ReadKey();
    if (!key.extended)
        return key.code;
    screen.pendingScanCode = true;
    screen.scanCode = key.code;
    return 0;
}

} // namespace

void StartKeyboard(KeyboardState& keyboard, const ScreenState& screen) {
    keyboard.MonoScreen = CurrentVideoMode(screen) == 7;
    keyboard.InsertMode = true;
    keyboard.KeyExtended = false;
}

std::uint8_t GetKey(ScreenState& screen, KeyboardState& keyboard) {
    if (!screen.pendingScanCode)
        PresentScreen(screen);
    std::uint8_t c = ConsoleReadChar(screen);
    if (c != 0) {
        if (c == KeyCtrlBreak)
            screen.console->Break();
        keyboard.KeyExtended = false;
        return c;
    }
    keyboard.KeyExtended = true;
    return ConsoleReadChar(screen);
}

bool KeyWaiting(ScreenState& screen) {
    if (screen.pendingScanCode)
        return true;
    PresentScreen(screen);
    return screen.console->KeyAvailable();
}

void WaitMilliseconds(ScreenState& screen, unsigned milliseconds) {
    PresentScreen(screen);
    screen.console->Wait(milliseconds);
}

void SoundBell(ScreenState& screen) {
    screen.console->Bell();
}

FixedString<255> UpperCase(std::string_view text) {
    FixedString<255> result;
    for (char ch : text.substr(0, 255))
        result.Append(UpperCaseChar(static_cast<std::uint8_t>(ch)));
    return result;
}

} // namespace tome
