// The page layer's record: the document, the screen and where the page stands in it.
#pragma once

#include "document/document_image.h"
#include "document/image_edits.h"
#include "document/line_access.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/fixed_string.h"

#include <cstdint>

namespace tome {

// Where the reader is in the document, and the colours it draws with.
struct ViewState {
    std::uint16_t FirstShownLine = 1;
    std::uint8_t ColumnOffset = 0;
    std::uint8_t SavedAttr = 0x07;
    std::uint8_t TextColour = 0x07;
    std::uint8_t StyleColour = 0x0E;
    std::uint8_t BarColour = 0x70;
    std::uint8_t PromptColour = 0x1F;
    std::uint8_t MatchColour = 0x30;
    FixedString<80> MarginText;
    std::uint8_t LabelWidth = 0;
};

// The number of document lines above the page.
constexpr std::uint16_t LinesAbove(const ViewState& view) {
    return static_cast<std::uint16_t>(view.FirstShownLine - 1);
}

// Puts document line `line` at the top of the page.
constexpr void SetFirstShownLine(ViewState& view, int line) {
    view.FirstShownLine = static_cast<std::uint16_t>(line);
}

// First and last line of the document that a command works on.
struct LineRange {
    std::uint16_t First = 1;
    std::uint16_t Last = 0;
};

struct Page;

// The page under every dialog: both bars and the text rows from the current position, at the
// screen's new size.
struct PageBackdrop final : Backdrop {
    Page* Owner = nullptr;
    void Redraw() override;
};

struct Page {
    DocumentImage Image;
    ImageEdits Edits; // the only write access to the image's bytes
    ScreenState Screen;
    KeyboardState Keyboard;
    BoxStack Boxes;
    ViewState View;
    PageBackdrop Backdrop; // the screen's backdrop once the viewer has started
};

// The screen's row count; the bottom bar stands on the last row.
inline std::uint8_t ScreenRows(const Page& page) {
    return page.Screen.Rows;
}

// The shown document's line count.
inline std::uint16_t LineCount(const Page& page) {
    return LineCount(page.Image);
}

// Shows `image`: the page reads through a const view and edits through ImageEdits.
inline void UseImage(Page& page, const WritableImage& image) {
    page.Image = image;
    page.Edits = EditsOf(image);
}

} // namespace tome
