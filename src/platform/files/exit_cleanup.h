// Files to remove when a signal ends the program in the middle of writing them.
#pragma once

#include <string_view>

namespace tome {

// Notes a path to remove if the program is ended by a signal; returns a slot for
// ForgetOnSignal, or -1 when no slot is free (the path is then not noted).
int RemoveOnSignal(std::string_view path);
// The file is complete or gone: forget the slot.
void ForgetOnSignal(int slot);
// Removes every noted path. Async-signal-safe: signal handlers call it before ending.
void RunSignalCleanup();

} // namespace tome
