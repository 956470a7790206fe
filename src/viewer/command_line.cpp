/*
 * Turns the program's arguments into a CommandLine and builds the texts for --help and --version.
 * ReadCommandLine looks for --help and --version first, and only then reads the arguments one by
 * one, stopping at the first bad one. The help text is two fixed blocks around key lines that
 * UsageKeys makes from the key table, following the layout in UsageLines. Both version texts send
 * the document's title through PrintableText before it reaches the terminal.
 */
#include "viewer/command_line.h"

#include "viewer/key_table.h"
#include "viewer/startup.h"

#include <algorithm>
#include <array>

#ifndef TOME_VERSION
// Used when the build defines no version. A definition must be a string literal, since
// ReaderVersionText joins it to its neighbours by literal concatenation.
#define TOME_VERSION "unknown"
#endif

namespace tome {

namespace {

// The text starts right after the opening parenthesis so that no blank line comes first, and it
// ends with a newline so that the first key line starts on its own row.
constexpr std::string_view HelpHead =
    R"(Usage: tome [FILE] [SCHEME]
  or:  COMMAND | tome [-] [SCHEME]
  or:  tome --follow SOURCE [SCHEME]
  or:  tome --help
  or:  tome [FILE] --version
Show a document on the terminal: the one this program carries, or the one in
FILE. FILE may be a packed tome reader of any build (it is only read, never
run), a raw image (classic, of 102,418 bytes, or wide) as tome-pack
--dump-image writes it, or a source, packed in memory as tome-pack packs it:
Markdown for a name ending in .md or .markdown; tome-pack's own format for one
ending in .tome or with a directive line (@title, @section, ...); else it is
a plain text, titled by its file name and shown as it is written (@, braces
and ~ as written, tabs to every eighth column, a form feed as a rule, SGR and
overstrike as styles, a control as ^X, a byte that is no UTF-8 as
Windows-1252); a file with a zero byte in its first 64 KiB is refused as
binary. SCHEME is a colour scheme from 0 to 18, decimal or $ and hexadecimal
($0C); without it the document's own scheme is used.

A FILE compressed with gzip, xz, lzma, zstd or bzip2 (told by its first bytes,
not its name) is read as the file within, up to 144 MiB once decompressed:
README.md.gz is Markdown by the name without .gz.

A document is classic (code page 437, at most 16,800 lines of 255 columns)
when that holds it unchanged, else wide (Unicode in any script, up to 4,000,000
lines of 16,384 columns, a menu of three levels), as tome-pack chooses. A text
of 8 MiB or more opens at once as it is and counts its lines while it is shown.

FILE - is standard input, shown as it arrives, read as a plain text up to
96 MiB: the first page shows at once, the rest is read between keys (the
percentage is ? until the input ends), End follows the text as it grows.
Without FILE, tome (the reader of this guide, not a packed document) shows
standard input when it is a pipe or FIFO. When neither standard input nor
standard output is a terminal, the input is copied to the output.

An argument of digits only, or of $ and hexadecimal digits, is the SCHEME; one
that begins with - is an option; any other is the FILE, in either order.
After -- every argument is the FILE: tome -- 12 opens a file called 12, and
tome -- - one called -.

When standard output is not a terminal, the document's text is written there
instead, one line per document line (UTF-8 in a UTF-8 locale, else code page
437), unless the document does not allow its text to be copied. When only
standard input is not a terminal, the keys come from the controlling terminal.

Keys (those of less too; ^ is Ctrl):
)";

// The newline that opens this text leaves a blank line after the key lines, each of which already
// ends its own row.
constexpr std::string_view HelpTail = R"(
      --follow   show SOURCE and show it again each time it is saved, keeping
                 the line at the top, the sideways offset and the scheme; a
                 source error shows on the bottom row until the next good save
  -h, --help     show this help and exit
      --version  show the version and the title of FILE's document (without
                 FILE, the one this program carries) and exit

Environment:
  TOME_PRINTER      the printer device, named pipe or file that P writes to
  LPDEST, PRINTER   the CUPS destination P uses when TOME_PRINTER is not set
  NO_COLOR          when set and not empty, the screen has no colours
  LC_ALL, LC_CTYPE, LANG
                    a UTF-8 locale gets UTF-8 text from T and on a pipe

Exit status:
  0      the reader ended normally, or after --help or --version
  1      no terminal for the keys, TERM unset, empty or dumb, a terminal too
         small by its description, a damaged document, a FILE that cannot be
         read or holds no document, a source error, a document that does not
         allow its text to be copied, or a write error
  2      a bad argument, or a FILE that does not exist
  255    Ctrl-C
  128+N  signal N (SIGTERM, SIGHUP; SIGPIPE when a pipe's reader stops early)
)";

// A stretch of a --help key line: the keys of one or two rows of the key table, named by
// their help text, then its own words for them.
struct UsageCell {
    // Counted from 0, so 2 means that two spaces stand before the keys.
    std::size_t Column = 0;    // where the keys start
    std::string_view Row = {}; // empty: no cell
    std::string_view Words = {};
    std::size_t WordsColumn = 0; // where the words start; 0: two spaces after the keys
    std::string_view SecondRow = {};
    std::string_view Joiner = {}; // between the keys of the two rows
};

using namespace key_help;

// Made at compile time, so that --help costs the reader's start-up nothing.
constexpr std::array<std::array<UsageCell, 3>, 8> UsageLines{{
    {{{2, LineDownHelp, "one line down / up", 48, LineUpHelp, " / "}}},
    {{{2, PageDownHelp, "one page down / up", 48, PageUpHelp, " / "}}},
    {{{2, StartHelp, "start / end of the document", 48, EndHelp, " / "}}},
    {{{2, ColumnHelp, "the text sideways", 48, TabHelp, ", "}}},
    {{{2, FindHelp, "find a text"},
      {22, RepeatHelp, "find again"},
      {48, MenuHelp, "contents menu"}}},
    {{{2, InfoHelp, "info box"}, {22, SendHelp, "send to a file"}, {48, PrintHelp, "print"}}},
    {{{2, ColoursHelp, "next colour scheme"}, {48, HelpHelp, "all the keys"}}},
    {{{2, QuitHelp, "quit at once"}, {22, AskQuitHelp, "quit, after a question"}}},
}};

void PadTo(std::string& text, std::size_t column) {
    // The column is a minimum: text that already reaches it gets one space instead and is never
    // cut. With 30 characters and column 22 the result is 31 long, so neighbouring cells cannot
    // run together.
    text.resize(std::max(column, text.size() + 1), ' ');
}

// Looks at both rows of a cell, because a pair such as line down and line up shares one cell and
// neither may be listed a second time.
bool Placed(std::string_view row) {
    return std::any_of(UsageLines.begin(), UsageLines.end(), [&](const auto& line) {
        return std::any_of(line.begin(), line.end(), [&](const UsageCell& cell) {
            return cell.Row == row || cell.SecondRow == row;
        });
    });
}

// The key lines of --help: the table's keys laid out as UsageLines has them, and a line of its
// own for each row that it does not place.
std::string UsageKeys() {
    std::string text;
    for (const std::array<UsageCell, 3>& line : UsageLines) {
        std::string out;
        for (const UsageCell& cell : line) {
            // Lines with fewer than three cells are filled up with default ones, whose Row is
            // empty.
            if (cell.Row.empty())
                continue;
            PadTo(out, cell.Column);
            out += UsageLabels(cell.Row);
            if (!cell.SecondRow.empty())
                out += std::string(cell.Joiner) + UsageLabels(cell.SecondRow);
            if (cell.WordsColumn == 0)
                out += "  ";
            else
                PadTo(out, cell.WordsColumn);
            out += cell.Words;
        }
        text += out + '\n';
    }
    // A row added to the key table but not to UsageLines still shows up in --help, only without a
    // place in the columns.
    for (std::string_view row : UsageRows())
        if (!Placed(row))
            text += "  " + UsageLabels(row) + "  " + std::string(row) + '\n';
    return text;
}

} // namespace

bool IsColourArgument(std::string_view argument) {
    auto all = [&](std::string_view digits, auto test) {
        // The test for empty matters: all_of is true for no characters, so without it "$" alone
        // and an empty argument would both count as colours.
        return !digits.empty() && std::all_of(digits.begin(), digits.end(), test);
    };
    auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    auto hexadecimal = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    if (argument.starts_with('$'))
        return all(argument.substr(1), hexadecimal);
    return all(argument, decimal);
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool version = false;
    for (const std::string& argument : arguments) {
        // What follows "--" is a file name, so a --help there is not an option.
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h") {
            line.Action = CommandAction::Help;
            return line;
        }
        // Only noted here, not acted on, because a --help further along still takes precedence.
        version = version || argument == "--version";
    }
    if (version) {
        // The other arguments name the document whose title is shown; when they are no good,
        // the carried one's is.
        std::vector<std::string> rest;
        bool options = true;
        for (const std::string& argument : arguments) {
            options = options && argument != "--";
            // --version is dropped only before "--"; after it, the word names a file and stays.
            // The call below therefore finds no --version option and cannot recurse again.
            if (!options || argument != "--version")
                rest.push_back(argument);
        }
        CommandLine named = ReadCommandLine(rest);
        // Help has already returned above, so the only other outcome here is a bad argument.
        // Starting afresh drops its fault and whatever was read before it, leaving File empty,
        // which stands for the carried document.
        if (named.Action != CommandAction::View)
            named = CommandLine{};
        named.Action = CommandAction::Version;
        return named;
    }
    // Marks the result as bad and returns a copy, so callers can write "return bad(...)". Fields
    // read before the fault keep their values.
    auto bad = [&line](std::string fault = {}) {
        line.Action = CommandAction::BadArgument;
        line.Fault = std::move(fault);
        return line;
    };
    bool options = true;
    bool haveColour = false, haveFile = false;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            // From here on the option and colour branches are closed, so "12", "-" and "--follow"
            // all reach the file branch.
            options = false;
        } else if (options && argument == "-") {
            // haveFile is tracked apart from File because standard input leaves File empty. The
            // message then has to name "-" itself: "report.md -" gives "one file at most:
            // report.md and -".
            if (haveFile)
                return bad("tome: one file at most: " + (line.StandardInput ? "-" : line.File) +
                           " and -");
            line.StandardInput = true;
            // This branch must come before the one for a leading "-", which would refuse a lone
            // "-" as an unknown option.
            haveFile = true;
        } else if (options && argument.starts_with('-')) {
            if (argument != "--follow")
                return bad();
            line.Follow = true;
        } else if (options && IsColourArgument(argument)) {
            // An argument of the colour's form is never tried as a file: when ColourArgumentNumber
            // gives no number for it, it is a bad argument. A file with such a name has to come
            // after "--".
            if (haveColour || !ColourArgumentNumber(argument))
                return bad();
            line.Colour = argument;
            haveColour = true;
        } else if (argument.empty()) {
            // Also refused after "--". An empty File means the carried document, so accepting the
            // name would quietly show that one instead.
            return bad("tome: '': no such file"); // an empty name names nothing
        } else {
            if (haveFile)
                return bad("tome: one file at most: " + (line.StandardInput ? "-" : line.File) +
                           " and " + argument);
            line.File = argument;
            haveFile = true;
        }
    }
    // Tested after the loop because --follow may stand before or after its file.
    if (line.Follow && !haveFile)
        return bad("tome: --follow needs the SOURCE file to show");
    // Only the option "-" sets StandardInput; with "--follow -- -" the name is in File, so a file
    // called "-" can be followed.
    if (line.Follow && line.StandardInput)
        return bad("tome: --follow needs a file, not standard input (-)");
    return line;
}

std::string ReaderHelpText() {
    return std::string(HelpHead) + UsageKeys() + std::string(HelpTail);
}

std::string ReaderVersionText(const DocumentImage& image, TextEncoding encoding) {
    std::string text = "tome " TOME_VERSION "\n";
    // A DocumentImage's title is code page 437, so a UTF-8 terminal gets the glyphs while a code
    // page 437 one gets escapes for control codes.
    text += PrintableText(Title(image), TextEncoding::Cp437, encoding);
    text += '\n';
    return text;
}

std::string ReaderVersionText(const WideFields& fields, TextEncoding encoding) {
    std::string text = "tome " TOME_VERSION "\n";
    text += PrintableText(fields.Title, TextEncoding::Utf8, encoding);
    text += '\n';
    return text;
}

} // namespace tome
