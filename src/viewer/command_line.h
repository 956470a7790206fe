// The reader's command line: a colour scheme, --help or --version.
#pragma once

#include "document/document_image.h"
#include "support/text_encoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace tome {

enum class CommandAction { View, Help, Version, BadArgument };

// What the arguments after the program name ask for. --help (or -h) and --version count
// wherever they stand; otherwise a single argument must be a scheme number, and two or more
// are ignored.
CommandAction ReadCommandLine(const std::vector<std::string>& arguments);

// Written to standard error, each on a line of its own, after a bad argument.
constexpr std::string_view TryHelpMessage = "Try 'tome --help' for more information.";

// The text of --help.
std::string_view ReaderHelpText();

// The text of --version: "tome VERSION" and the title of the document, each on a line.
std::string ReaderVersionText(const DocumentImage& image, TextEncoding encoding);

} // namespace tome
