// The program's standard streams: which are terminals, the locale's character set, and text
// written to standard output.
#pragma once

#include "support/text_encoding.h"

#include <string>
#include <string_view>

namespace tome {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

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
