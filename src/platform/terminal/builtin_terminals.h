// Descriptions of common terminals carried in the program, for a TERM that the terminfo
// database lacks or a machine with no database at all (a container, a rescue system).
#pragma once

#include <span>
#include <string_view>

namespace tome {

struct BuiltInString {
    std::string_view Name;  // the terminfo name
    std::string_view Value; // as the database holds it, padding included
};

// A block of strings that one or several terminals list.
using BuiltInStrings = std::span<const BuiltInString>;

struct BuiltInTerminal {
    std::string_view Name;
    const BuiltInTerminal* Base;             // the strings not given here come from it, or null
    std::span<const BuiltInStrings> Strings; // its blocks; no name stands in two of them
    bool AutoMargin, EatNewlineGlitch, BackColourErase; // am, xenl, bce
    int Colours;                                        // colors, -1 for none
};

// The built-in terminals, xterm-256color first.
std::span<const BuiltInTerminal* const> BuiltInTerminals();
// The built-in terminal of this name, or null.
const BuiltInTerminal* FindBuiltInTerminal(std::string_view name);
// The description for a TERM that the database has no entry for: the built-in one of that
// name; else xterm-256color for a name a modern emulator sends (xterm-kitty, foot,
// *-256color, *-direct, ...) or any name while COLORTERM is set; else vt100. Null for an
// unset, empty or dumb TERM, which no description can drive.
const BuiltInTerminal* BuiltInTerminalFor(std::string_view term, std::string_view colourTerm);

// A string capability of a built-in terminal, empty when it has none.
std::string_view BuiltInStringOf(const BuiltInTerminal& terminal, std::string_view name);
// A boolean capability (am, xenl, bce; any other is false).
bool BuiltInFlagOf(const BuiltInTerminal& terminal, std::string_view name);
// A numeric capability (colors, lines, cols), -1 when it has none.
int BuiltInNumberOf(const BuiltInTerminal& terminal, std::string_view name);

} // namespace tome
