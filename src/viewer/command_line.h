// The reader's command line: a colour scheme, a document file, --follow, --help or --version.
#pragma once

#include "document/document_image.h"
#include "document/wide_text.h"
#include "support/text_encoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace tome {

enum class CommandAction { View, Help, Version, BadArgument };

// What the arguments ask for.
struct CommandLine {
    CommandAction Action = CommandAction::View;
    std::string Colour;         // the colour argument as given; empty for the document's scheme
    std::string File;           // the document file; empty for the document this program carries
    bool StandardInput = false; // "-": the document is standard input
    bool Follow = false;
    std::string Fault; // BadArgument: a line to write before ValidColoursMessage, or empty
};

// Reads the arguments after the program name. --help (or -h) and --version count wherever
// they stand before "--"; with --version, the others name the file whose title is shown (all
// of them are left out where they would be a bad argument). An argument of digits only, or of
// $ and hexadecimal digits, is the colour (a bad one is a bad argument); "-" alone is standard
// input; one that begins with "-" is an option (--follow); any other, and every one after "--",
// is the file ("-" too). More than one colour or file is a bad argument, as is --follow
// without a file or with "-".
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// Whether argument is meant as a colour: digits only, or $ and hexadecimal digits.
bool IsColourArgument(std::string_view argument);

// Written to standard error, each on a line of its own, after a bad argument.
constexpr std::string_view TryHelpMessage = "Try 'tome --help' for more information.";

// The text of --help, its keys from the key table.
std::string ReaderHelpText();

// The text of --version: "tome VERSION" and the title of the document, each on a line, the
// title made printable in encoding (PrintableText).
std::string ReaderVersionText(const DocumentImage& image, TextEncoding encoding);
// The same for a wide document, whose title is UTF-8.
std::string ReaderVersionText(const WideFields& fields, TextEncoding encoding);

} // namespace tome
