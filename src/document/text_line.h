// A line of text as it is (a file read as a pager reads it) made into a wide line.
#pragma once

#include <string>
#include <string_view>

namespace tome {

// Appends raw, one line of a text file without its line end, to out as a checked wide line:
// UTF-8 kept (in NFC), a byte that is no UTF-8 and a C0 control as the glyph code page 437
// gives that byte, a C1 control as "?", a tab as blanks to the next multiple of eight
// columns. A line past the wide
// line's columns or bytes is cut there. Gives whether anything was changed or cut.
bool AppendTextLine(std::string_view raw, std::string& out);

} // namespace tome
