// Key input with extended keys, the key-waiting test, waits and upper-casing.
#pragma once

#include "screen/text_screen.h"
#include "support/fixed_string.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tome {

// Key codes of the extended keys the program reacts to (BIOS scan codes).
namespace scan {
constexpr std::uint8_t ShiftTab = 15;
constexpr std::uint8_t F1 = 59;
constexpr std::uint8_t AltC = 46;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PgUp = 73;
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PgDn = 81;
constexpr std::uint8_t Ins = 82;
constexpr std::uint8_t Del = 83;
constexpr std::uint8_t ShiftF3 = 86;
constexpr std::uint8_t CtrlPgDn = 118;
constexpr std::uint8_t CtrlPgUp = 132;
} // namespace scan

constexpr std::uint8_t KeyBackspace = 8;
constexpr std::uint8_t KeyTab = 9;
constexpr std::uint8_t KeyEnter = 13;
constexpr std::uint8_t KeyEsc = 27;
constexpr std::uint8_t KeyCtrlBreak = 3;

struct KeyboardState {
    bool MonoScreen = false;
    bool InsertMode = true; // the line editor's mode, kept across fields
};

// Keyboard start-up, after the text screen's.
void StartKeyboard(KeyboardState& keyboard, const ScreenState& screen);

// True once the console has ended (Ctrl-Break or the end of its input): every wait then
// gives EndKey at once and nothing more is shown.
bool ConsoleEnded(const ScreenState& screen);

// Waits for a key (the screen is brought to the console first) and returns it: a character
// or an extended key's scan code. A typed Ctrl-Break ends the console; then, and whenever
// the console has ended, EndKey comes back at once, with nothing presented: the caller gives
// up as after Esc. ResizeKey comes back once the screen has followed the console's new size
// and the backdrop is drawn again: the caller draws what it has open on top, at the new size.
Key GetKey(ScreenState& screen);
// GetKey for a field that takes any script: a character that code page 437 lacks comes too
// (GetKey and every other read pass it over).
Key GetCharacterKey(ScreenState& screen);

// GetKey (GetCharacterKey with anyCharacter), but it also ends, giving no key, when the
// console's event source has news.
std::optional<Key> GetKeyOrEvent(ScreenState& screen, bool anyCharacter = false);

// True for the plain key `code` (not an extended key with that scan code).
constexpr bool IsPlain(Key key, std::uint8_t code) {
    return !key.Extended && key.Code == code;
}

// During a long command: reads a waiting key, if any, and tells whether it was Esc or the
// console ended (EndKey): either way the command stops. Any other key is dropped. The screen is
// brought to the console only when a key waits: a long command presents its notice itself, when it
// changes.
bool EscPressed(ScreenState& screen);

// Waits the given milliseconds with the screen shown; keys stay queued. An ended console
// does not wait.
void WaitMilliseconds(ScreenState& screen, unsigned milliseconds);

// Waits up to the given milliseconds with the screen shown, until the first key, which stays
// queued. True when a key ended the wait, at once when the console has ended.
bool WaitMillisecondsOrKey(ScreenState& screen, unsigned milliseconds);

// The console's steady clock, in milliseconds.
std::uint64_t ClockMilliseconds(ScreenState& screen);

// Sounds the console bell.
void SoundBell(ScreenState& screen);

// The character a key types: the one the terminal sent with it, else a plain key's code
// page 437 glyph (from the blank on, Delete aside); 0 for any other key.
char32_t TypedCharacter(Key key);

// a to z as A to Z; every other code unchanged.
constexpr std::uint8_t UpperCaseChar(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
}
FixedString<255> UpperCase(std::string_view text);

} // namespace tome
