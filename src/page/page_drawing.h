// Drawing document lines onto the text rows, one-line scrolling, and the two bars.
#pragma once

#include "page/reader.h"

#include <cstdint>
#include <string>

namespace tome {

// Walks the elements of a stored line the way the page drawing places them.
struct LineWalker {
    const DocumentImage* image = nullptr;
    std::size_t p = 0; // body offset of the element in hand
    bool packing = false;
    bool literalLine = false;
    int textIndex = 0; // index of the element's first character in the expanded text

    bool AtEnd() const { return image->body[p] == CarriageReturn; }
    std::uint8_t Byte() const { return image->body[p]; }
    bool IsStyle() const { return InCodeSet(image->styleCodes, Byte()); }
    bool IsPhrase() const {
        return packing && !literalLine && InCodeSet(image->phraseCodes, Byte());
    }
    // Characters the element adds to the expanded text with styles dropped (a tilde stays).
    int TextWidth() const;
    // Display columns the element takes: a tab 8, a phrase its length, style codes and the
    // tilde none, any other byte 1.
    int DisplayWidth() const { return Byte() == Tilde ? 0 : TextWidth(); }
    void Next() {
        textIndex += TextWidth();
        ++p;
    }
};

// A walker on the first element of line n (1 to LineCount), past a literal line's mark.
LineWalker StartLineWalk(const DocumentImage& image, std::uint16_t n);
// Skips the display columns hidden by columnOffset. Returns the screen column at which the
// first element not skipped is drawn, or 0 when the line ends in the hidden part.
int SkipHiddenColumns(LineWalker& walk, int leftMargin, int columnOffset);
// The cells the element in hand covers when drawing has reached column col: 0 for style
// codes, the tilde and an element that does not fit before column 81.
int DrawnCells(const LineWalker& walk, int col);

// Draws all 80 columns of screen row `row` from document line n.
void DrawLine(Reader& reader, std::uint16_t n, int row);
// Draws every text row from the current position.
void RedrawText(Reader& reader);
// Moves the text rows one row down (down) or up; the caller draws the uncovered row.
void ScrollText(Reader& reader, bool down);
// Draws the top bar and the bottom bar's key help, then the position field.
void DrawTopBar(Reader& reader);
// Draws the position field and the current section's label.
void DrawBottomBar(Reader& reader);
// The value's decimal digits right-aligned in `width` columns; never cut.
std::string NumberText(unsigned value, int width);

} // namespace tome
