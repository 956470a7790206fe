// The terminal's description: its entry in the terminfo database, through ncurses' terminfo
// library, or a built-in one. Kept apart because <term.h> defines a macro for every
// capability name (lines, columns, tab, ...).
#pragma once

#include "platform/terminal/builtin_terminals.h"

#include <optional>
#include <string>
#include <string_view>

namespace tome {

struct TerminalAbilities;

// Where the capabilities are read: the database entry loaded last, or a built-in description.
struct TerminalEntry {
    const BuiltInTerminal* BuiltIn = nullptr; // null: the database's entry
};

// The description of the terminal that TERM names: the database's entry where it has one,
// else a built-in description (see BuiltInTerminalFor). None for an unset, empty or dumb
// TERM, and for a database entry that cannot address the cursor.
std::optional<TerminalEntry> LoadTerminal(int fd);
// Loads the database's entry of a named terminal type, for tests; none when it has none.
std::optional<TerminalEntry> LoadTerminfoFor(const char* name);
// A string capability, empty when the terminal has none.
std::string TerminfoString(const TerminalEntry& entry, const char* name);
// A numeric capability, -1 when the terminal has none.
int TerminfoNumber(const TerminalEntry& entry, const char* name);
// A boolean capability.
bool TerminfoFlag(const TerminalEntry& entry, const char* name);
// The capability without its padding delays ($<5>, $<2*/>): output goes through no slow
// line here, and the characters must not reach the terminal.
std::string WithoutPadding(std::string_view text);
// A parametrised string with its parameters filled in; empty for an empty capability.
std::string ExpandCapability(const std::string& capability, int first, int second);

// What the terminal can do, for a window of the given size; colourWanted false gives a
// monochrome terminal whatever its colours.
TerminalAbilities ReadTerminalAbilities(const TerminalEntry& entry, int rows, int columns,
                                        bool colourWanted);

} // namespace tome
