// Drawing document lines onto the text rows, one-line scrolling, and the two bars.
#pragma once

#include "page/page.h"

#include <cstdint>
#include <string>

namespace tome {

// Draws every column of screen row `row` from document line n: exactly the display columns
// ColumnOffset to ColumnOffset + the screen's width - 1 of the line written out whole (the margin,
// tabs as eight blanks, phrases written out, the style colour wherever a style is on from the
// line's start), each element cut at the row's edges; the rest of the row blank.
void DrawLine(Page& page, std::uint32_t n, int row);
// Draws every text row from the current position.
void RedrawText(Page& page);
// Moves the text rows one row down (down) or up; the caller draws the uncovered row.
void ScrollText(Page& page, bool down);
// Draws the top bar and the bottom bar's key help, then the position field.
void DrawTopBar(Page& page);
// Draws the position field and the current section's label.
void DrawBottomBar(Page& page);
// The columns of the bottom bar's line number: 5, more for a document of more lines.
int PositionWidth(const Page& page);
// The value's decimal digits right-aligned in `width` columns; never cut.
std::string NumberText(unsigned value, int width);

} // namespace tome
