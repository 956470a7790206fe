// The program's standard streams: which are terminals, the locale's character set, and text
// written to standard output.
#pragma once

#include "support/text_encoding.h"

#include <string>
#include <string_view>

namespace tome {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
// Whether standard input is a pipe or a FIFO: a command's output for the reader to show.
bool StandardInputIsPipe();

// A descriptor of its own for standard input (close-on-exec), to read the document from
// once the keys are taken from the terminal; -1 on an error.
int DuplicateStandardInput();

// Copies standard input to standard output whole, as less does when neither is a terminal;
// false, with errno set, on an error.
bool CopyStandardInput();

// Puts the controlling terminal (/dev/tty) in place of standard input, as less does when its
// input is a pipe; false when the program has no controlling terminal.
bool TakeKeysFromControllingTerminal();

// UTF-8 when the locale's character type is UTF-8, code page 437 otherwise. Sets the
// character type from the environment.
TextEncoding LocaleEncoding();

// Writes text to standard output whole; false, with errno set, on an error. SIGPIPE is not
// held: a pipe whose reader stopped (tome | head) ends the program quietly, as it ends cat.
bool WriteStandardOutput(std::string_view text);

// "tome: write error: " and the system's reason for errno.
std::string WriteErrorMessage(int error);

} // namespace tome
