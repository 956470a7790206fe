// The info box of the I key.
#pragma once

#include "page/page.h"

#include <string>
#include <vector>

namespace tome {

// Shows the document's info lines in a framed box until a key, then restores the screen. A
// wide document's box grows with the screen up to its lines' width, and its moving keys scroll
// lines that do not fit; so does the box of a document with facts (Page::Facts), of either
// kind, which shows its facts below its info lines.
void InfoBox(Page& page);

// The facts of the page's document, when it has them, each a line of a label and its value,
// all as wide: the file's name, the kind, the encoding read, the lines, the sections, the
// lines folded (for a text) and the image kind.
std::vector<std::string> FactLines(const Page& page);

// What the box of a wide document or one with facts shows: the info lines (a classic one's
// code page 437 glyphs in UTF-8), then, after a blank line where there are both, the facts.
std::vector<std::string> InfoBoxLines(const Page& page);

// A wide document's info box: from (Left, Top) to (Right, Bottom), framed one column in, its
// lines TextWidth columns wide from Left + 2, Rows of them from Top + 2.
struct WideInfoLayout {
    int Left = 1, Top = 1, Right = 1, Bottom = 1;
    int TextWidth = 1, Rows = 1;
};

// The box for lines on a screen of columns by rows: at least the classic box's 61 columns and
// 10 lines, as wide as its widest line within the screen, as high as its lines between the
// bars; centred.
WideInfoLayout LayOutWideInfo(const std::vector<std::string>& lines, int columns, int rows);

// The first line shown after the extended key code (Up, Down, PgUp, PgDn, Home, End) with
// rows of count lines in view; 0 for any other key.
int ScrollWideInfo(int top, int count, int rows, std::uint8_t code);

} // namespace tome
