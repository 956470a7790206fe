#include "viewer/command_line.h"

#include "viewer/startup.h"

#ifndef TOME_VERSION
#define TOME_VERSION "unknown"
#endif

namespace tome {

namespace {

constexpr std::string_view HelpText =
    R"(Usage: tome [SCHEME]
  or:  tome --help | --version
Show the document this program carries on the terminal. SCHEME is a colour
scheme from 0 to 18, decimal or $ and hexadecimal ($0C); without it the
document's own scheme is used.

When standard output is not a terminal, the document's text is written there
instead, one line per document line (UTF-8 in a UTF-8 locale, else code page
437), unless the document does not allow its text to be copied. When only
standard input is not a terminal, the keys come from the controlling terminal.

Keys (those of less too; ^ is Ctrl):
  Down, space, j, ^E, ^N / Up, k, ^Y, ^P        one line down / up
  PgDn, ^F / PgUp, b, ^B                        one page down / up
  Home, g, < / End, G, >                        start / end of the document
  Right, Left, Tab, Shift-Tab                   the text sideways
  F, /  find a text   R, n  find again          M  contents menu
  I  info box         T  send to a file         P  print
  Alt-C  next colour scheme                     h, ?, F1  all the keys
  Q  quit at once     Esc  quit, after a question

  -h, --help     show this help and exit
      --version  show the version and the document's title and exit

Environment:
  TOME_PRINTER      the printer device, named pipe or file that P writes to
  LPDEST, PRINTER   the CUPS destination P uses when TOME_PRINTER is not set
  NO_COLOR          when set and not empty, the screen has no colours
  LC_ALL, LC_CTYPE, LANG
                    a UTF-8 locale gets UTF-8 text from T and on a pipe

Exit status:
  0      the reader ended normally, or after --help or --version
  1      no terminal for the keys, TERM unset, empty or dumb, a terminal too
         small by its description, a damaged document, a document that does
         not allow its text to be copied, or a write error
  2      a bad argument
  255    Ctrl-C
  128+N  signal N (SIGTERM, SIGHUP)
)";

} // namespace

CommandAction ReadCommandLine(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return CommandAction::Help;
        if (argument == "--version")
            return CommandAction::Version;
    }
    if (arguments.size() == 1 && !ColourArgumentNumber(arguments[0]))
        return CommandAction::BadArgument;
    return CommandAction::View;
}

std::string_view ReaderHelpText() {
    return HelpText;
}

std::string ReaderVersionText(const DocumentImage& image, TextEncoding encoding) {
    std::string text = "tome " TOME_VERSION "\n";
    for (char c : Title(image))
        AppendEncoded(text, static_cast<std::uint8_t>(c), encoding);
    text += '\n';
    return text;
}

} // namespace tome
