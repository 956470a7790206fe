// The reader's whole state: the document, the screen, and each subsystem's record.
#pragma once

#include "document/document_image.h"
#include "document/image_edits.h"
#include "document/line_access.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/fixed_string.h"
#include "support/text_encoding.h"

#include <cstdint>

namespace tome {

class PrinterPort;
class FileSystem;

// Where the reader is in the document, and the colours it draws with.
struct ViewState {
    std::uint8_t ScreenRows = 25;
    std::uint16_t LineCount = 0;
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

// First and last line that a search, a repeat search or an output command works on.
struct LineRange {
    std::uint16_t first = 1;
    std::uint16_t last = 0;
};

struct MenuState {
    std::uint8_t MenuSelection = 1;
    FixedString<20> TypedLetters;
};

struct SearchState {
    FixedString<80> SearchText;
    FixedString<80> SearchKey;
    bool GlobalSearch = true;
    bool RepeatSearch = false;
    std::uint16_t FoundLine = 0; // 0 until a search has matched
};

struct OutputState {
    FixedString<80> LastFileName;
    // The set T writes in: code page 437 with CR LF, or UTF-8 with LF in a UTF-8 locale.
    TextEncoding FileEncoding = TextEncoding::Cp437;
    bool LaserPrinter = false;
    std::int16_t PageLength = 66;
    std::uint16_t PageNumber = 1;
    bool PauseEachPage = false;
    std::uint16_t LinesOnPage = 0;
};

struct Reader;

// The page under every dialog: both bars and the text rows from the current position, at the
// screen's new size (ScreenRows follows the screen's rows).
struct PageBackdrop final : Backdrop {
    Reader* reader = nullptr;
    void Redraw() override;
};

struct Reader {
    DocumentImage image;
    ImageEdits edits; // the only write access to the image's bytes
    ScreenState screen;
    KeyboardState keyboard;
    BoxStack boxes;
    ViewState view;
    MenuState menu;
    SearchState search;
    OutputState output;
    LineRange lineRange;
    LineBuffer LineBuf;
    PrinterPort* printer = nullptr;
    FileSystem* files = nullptr;
    PageBackdrop backdrop; // the screen's backdrop once the viewer has started
};

// Shows `image`: the reader reads through a const view and edits through ImageEdits.
inline void UseImage(Reader& reader, const WritableImage& image) {
    reader.image = image;
    reader.edits = EditsOf(image);
}

} // namespace tome
