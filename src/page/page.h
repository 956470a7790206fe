// The page layer's record: the document, the screen and where the page stands in it.
#pragma once

#include "document/document_image.h"
#include "document/image_edits.h"
#include "document/line_access.h"
#include "document/wide_text.h"
#include "page/document_facts.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/fixed_string.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tome {

// Where the reader is in the document, and the colours it draws with.
struct ViewState {
    std::uint32_t FirstShownLine = 1;
    std::uint16_t ColumnOffset = 0;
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
constexpr std::uint32_t LinesAbove(const ViewState& view) {
    return view.FirstShownLine - 1;
}

// Puts document line `line` at the top of the page.
constexpr void SetFirstShownLine(ViewState& view, std::int64_t line) {
    view.FirstShownLine = static_cast<std::uint32_t>(line);
}

// First and last line of the document that a command works on.
struct LineRange {
    std::uint32_t First = 1;
    std::uint32_t Last = 0;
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
    // A wide document, when the page shows one (owned by whoever started the reader); the
    // classic image is then empty and unused.
    WideText* Wide = nullptr;
    std::uint32_t LongestLine = 0; // a wide document's widest line seen, in columns
    // What the reader knows of a document it read itself; none for the one it carries, whose
    // info box shows its info lines alone.
    std::optional<DocumentFacts> Facts;
};

inline bool IsWide(const Page& page) {
    return page.Wide != nullptr;
}

// The screen's row count; the bottom bar stands on the last row.
inline std::uint8_t ScreenRows(const Page& page) {
    return page.Screen.Rows;
}

// The rows of text between the bars.
inline std::uint32_t TextRows(const Page& page) {
    return static_cast<std::uint32_t>(ScreenRows(page) - 2);
}

// The shown document's line count.
inline std::uint32_t LineCount(const Page& page) {
    return page.Wide ? page.Wide->Lines->LineCount() : LineCount(page.Image);
}

// Whether every line of the shown document is counted (a large text counts in the
// background).
inline bool LinesCounted(const Page& page) {
    return page.Wide == nullptr || page.Wide->Lines->Counted();
}

// Counts every line of the shown document, where a large text counts them in steps: before
// a command that needs the last line or the whole document. A text still arriving is
// counted as far as it has come.
inline void CountAllLines(const Page& page) {
    if (page.Wide)
        while (!page.Wide->Lines->CountMore(std::size_t{64} << 20) &&
               !page.Wide->Lines->Waiting()) {
        }
}

// The shown document's output rights: bit 0 printing, bit 1 sending to a file.
inline std::uint8_t PageOutputRights(const Page& page) {
    return page.Wide ? page.Wide->Fields.OutputRights : OutputRights(page.Image);
}

// The shown document's left margin.
inline int PageMargin(const Page& page) {
    return page.Wide ? page.Wide->Fields.Margin : LeftMargin(page.Image);
}

// The shown document's menu entries.
inline std::size_t PageMenuCount(const Page& page) {
    return page.Wide ? page.Wide->Fields.Menu.size() : MenuCount(page.Image);
}

// Shows `image`: the page reads through a const view and edits through ImageEdits.
inline void UseImage(Page& page, const WritableImage& image) {
    page.Image = image;
    page.Edits = EditsOf(image);
}

// The shown document's colour scheme, and storing a new one (a classic image keeps it in its
// header, so that a saved copy keeps it too).
inline std::uint8_t PageScheme(const Page& page) {
    return page.Wide ? page.Wide->Fields.Scheme : SchemeNumber(page.Image);
}
inline void StorePageScheme(Page& page, std::uint8_t scheme) {
    if (page.Wide)
        page.Wide->Fields.Scheme = scheme;
    else
        StoreSchemeNumber(page.Edits, scheme);
}

// The largest column offset from which a move right is still taken: a classic document's
// fixed 185, a wide one's as far as the end of its widest line seen.
inline int SidewaysReach(const Page& page) {
    if (!page.Wide)
        return 185;
    return std::max(0, static_cast<int>(page.LongestLine) - page.Screen.Columns - 1);
}

// The shown document's section count.
inline std::size_t PageSectionCount(const Page& page) {
    return page.Wide ? page.Wide->Fields.Sections.size() : SectionCount(page.Image);
}

// The lines of the section that holds line `firstShownLine` (the first section's when the
// line stands before it; the whole document when there is no section).
LineRange SectionRange(const Page& page, std::uint32_t firstShownLine);

} // namespace tome
