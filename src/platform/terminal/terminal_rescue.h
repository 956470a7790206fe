// Terminal modes, signals and putting the terminal back: the part of the terminal console
// that signal handlers run, kept apart so that all of it can be checked for async-signal
// safety in one place.
#pragma once

#include "platform/terminal/terminfo.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <termios.h>

namespace tome {

// What the noted signals ask of the console, as bits of TakeEvents' result.
constexpr int SuspendEvent = 1;
constexpr int ResumeEvent = 2;
constexpr int ResizeEvent = 4;

// Writes to the terminal whole; a hung-up terminal takes nothing more. Async-signal-safe.
void WriteToTerminal(const char* text, std::size_t length);
// Puts the terminal back once, from a handler or at a normal end. Async-signal-safe.
void LeaveTerminal();

// The handlers of the signals that end the program, crash it, stop it, continue it or
// resize its window; an exit that misses the console's Close still puts the terminal back.
void InstallSignalHandlers();
void RemoveSignalHandlers();
// Reads and clears the noted events (SuspendEvent, ResumeEvent, ResizeEvent).
int TakeEvents();

// Makes the string that puts the screen back, for a screen of lines rows.
void PrepareRescue(const TerminalEntry& entry, int lines, const std::string& shapeReset,
                   std::string_view modesBack);
// Sets the program's modes, made from the shell's.
void SetProgramModes(const termios& shell);
// Arms the restore for a terminal just opened, with the shell's modes when haveShell.
void ArmRescue(const TerminalEntry& entry, const termios& shell, bool haveShell, int lines,
               const std::string& shapeReset, std::string_view modesBack);

// What the restore must undo: the screen switched (at the first drawing), the cursor shape.
void NoteScreenEntered();
bool ScreenEntered();
void NoteShapeChanged();

// Ctrl-Z: puts the terminal back, stops until fg, then takes the terminal again.
void SuspendProgram();
// Continued after a stop from outside: the program's modes again.
void ResumeProgramModes();

} // namespace tome
