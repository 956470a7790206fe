// The terminal's terminfo entry, through ncurses' terminfo library. Kept apart because
// <term.h> defines a macro for every capability name (lines, columns, tab, ...).
#pragma once

#include <string>
#include <string_view>

namespace tome {

struct TerminalAbilities;

// Loads the entry of the terminal named by TERM; false when there is none (or no database).
bool LoadTerminfo(int fd);
// Loads the entry of a named terminal type, for tests; false when there is none.
bool LoadTerminfoFor(const char* name);
// A string capability, empty when the terminal has none.
std::string TerminfoString(const char* name);
// A numeric capability, -1 when the terminal has none.
int TerminfoNumber(const char* name);
// A boolean capability.
bool TerminfoFlag(const char* name);
// The capability without its padding delays ($<5>, $<2*/>): output goes through no slow
// line here, and the characters must not reach the terminal.
std::string WithoutPadding(std::string_view text);
// A parametrised string with its parameters filled in; empty for an empty capability.
std::string ExpandCapability(const std::string& capability, int first, int second);

// What the loaded terminal can do, for a window of the given size; colourWanted false gives
// a monochrome terminal whatever its colours.
TerminalAbilities ReadTerminalAbilities(int rows, int columns, bool colourWanted);

} // namespace tome
