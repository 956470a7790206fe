// The tome-pack command: options, the pack and dump modes, messages and exit status.
#pragma once

#include "support/text_encoding.h"

#include <ostream>
#include <string>
#include <vector>

namespace tome {

// Runs tome-pack with args (the arguments after the program name); the summary, help and
// dumped images go to out, warnings and errors to err, the summary and messages made
// printable in encoding, the locale's. Gives the exit status: 0 on success,
// 1 after any error, in which case no output file was created or changed.
int RunTomePack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                TextEncoding encoding);

} // namespace tome
