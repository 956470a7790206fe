// Turning the bytes a terminal sends for its keys into PC key codes. Pure functions: the
// terminal backend feeds them the terminfo strings and the bytes it reads.
#pragma once

#include "screen/console.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// The escape sequence a terminal sends for one key, and the PC key it stands for.
struct KeyBinding {
    std::string Sequence;
    Key Keystroke;
};
using KeyBindings = std::vector<KeyBinding>;

// The PC key that a terminfo key capability stands for: kcuu1 is Up, kNXT5 Ctrl-PgDn, kf13
// Shift-F1 (xterm's numbering of modified function keys), kLFT3 Alt-Left.
std::optional<Key> KeyOfCapability(std::string_view name);

// Every capability name KeyOfCapability knows, for looking them up in a terminal's entry.
std::vector<std::string> KeyCapabilityNames();

// A binding for each capability whose string is an escape sequence; empty strings and
// strings that do not start with Esc are left out, so no table entry can hide a typed key.
void AddKeyBinding(KeyBindings& bindings, std::string_view capability, std::string_view sequence);

// The scan code of Alt with an ordinary key (Alt-C 46, Alt-Q 16, Alt-1 120, Alt-0 129),
// upper and lower case alike; none for keys that have no Alt code.
std::optional<std::uint8_t> AltScanCode(std::uint8_t c);

enum class DecodeStatus {
    KeyFound,   // key holds the key; length bytes were used
    Ignored,    // length bytes make no key (an unknown sequence, a stray byte)
    Incomplete, // the input may be the start of a longer sequence: wait for more bytes
};

struct DecodedKey {
    DecodeStatus Status = DecodeStatus::Ignored;
    Key Keystroke;
    std::size_t Length = 0;
};

// Decodes the first key in a non-empty input. complete says that no more bytes are coming
// (the escape wait is over), so a sequence cut short is taken for what it is: a lone Esc is
// the Esc key, Esc and a letter is Alt with that letter. utf8 says how to read bytes above
// 127 (UTF-8, else ISO 8859-1); characters become their code page 437 codes. Never gives an
// ordinary key with code 0, which the console protocol keeps for extended keys.
DecodedKey DecodeKey(std::string_view input, const KeyBindings& bindings, bool complete, bool utf8);

} // namespace tome
