// The info box of the I key.
#pragma once

#include "page/page.h"

#include <string>
#include <vector>

namespace tome {

// Shows the document's info lines in a framed box until a key, then restores the screen. A
// wide document's box grows with the screen up to its lines' width, and its moving keys scroll
// lines that do not fit.
void InfoBox(Page& page);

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
