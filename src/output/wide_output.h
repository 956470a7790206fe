// A wide document's lines as the output commands send them: their characters in code page 437
// for a file, a pipe or a printer, and a line as pieces of text between style marks.
#pragma once

#include "page/page.h"
#include "support/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// Where code page 437 text goes. A file or pipe takes the code page's glyphs below 32 as
// those bytes, as a classic document's text has them, except the ones that a reader of the
// file takes for its layout or a command (0, tab, line feed, form feed, carriage return,
// escape); a printer takes none of them.
enum class Cp437Target : std::uint8_t { File, Printer };

// Appends utf8 (checked text) in code page 437: each character as its code, else as its
// plain form, else as "?" in each column it takes (a two-column character as "??"); marks
// that stay with a character are dropped. Gives how many characters were not written as
// themselves.
std::size_t AppendCp437(std::string& out, std::string_view utf8, Cp437Target target);

// Appends utf8 in encoding: as it is in UTF-8, else as AppendCp437 does for a file. Gives how
// many characters were not written as themselves.
std::size_t AppendInEncoding(std::string& out, std::string_view utf8, TextEncoding encoding);

enum class OutputMark : std::uint8_t {
    Text,
    BoldStart,
    BoldEnd,
    ItalicStart,
    ItalicEnd,
    UnderlineStart,
    UnderlineEnd,
};

constexpr bool IsStyleStart(OutputMark mark) {
    return mark == OutputMark::BoldStart || mark == OutputMark::ItalicStart ||
           mark == OutputMark::UnderlineStart;
}

// A piece of an output line: UTF-8 text, or where a style begins or ends.
struct OutputPiece {
    OutputMark Mark = OutputMark::Text;
    std::string Text;
};

// Line n of a wide document as both output commands send it: the margin, its characters (a
// tab as eight blanks, hidden marks dropped, a rule line as a rule to column 80) and where
// bold, italic and underline begin and end. A link's text is underlined; code and struck
// text, which neither printer kind marks, are plain. A style that nests in itself begins
// once, and one still open at the line's end ends there, as on the screen. A line that cannot
// be read gives the message the page shows in its place.
std::vector<OutputPiece> WideOutputLine(const Page& page, std::uint32_t n);

// The message after an output command that wrote count (more than 0) characters otherwise
// than as themselves.
std::string ReplacedMessage(std::size_t count);

} // namespace tome
