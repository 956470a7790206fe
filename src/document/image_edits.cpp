// The reader's in-memory changes to its document's header.
#include "document/image_edits.h"

#include "document/line_access.h"

#include <algorithm>

namespace tome {

// Writes single header fields in place through ImageEdits, so every view bound to the same header
// sees the change at once. No range is checked here; callers pass valid values and label numbers.
void StoreSchemeNumber(ImageEdits edits, std::uint8_t scheme) {
    edits.Header[SchemeNumberOffset] = scheme;
}

void StoreMenuStyle(ImageEdits edits, std::uint8_t style) {
    edits.Header[MenuStyleOffset] = style;
}

// The smaller length wins, so a label of 12 cut to 20 stays 12; the characters themselves are
// untouched.
void CutMenuLabel(ImageEdits edits, std::size_t k, std::uint8_t length) {
    std::uint8_t& stored = edits.Header[MenuLabelOffset(k)];
    stored = std::min(stored, length);
}

namespace {

void WriteLabel(ImageEdits edits, std::size_t k, const FixedString<LabelCapacity>& label) {
    WritableImage header{};
    header.Header = edits.Header;
    SetHeaderString(header, MenuLabelOffset(k), LabelCapacity, label.View());
}

} // namespace

// Two passes, because the width is known only after every label is trimmed: lengths 5 and 8 both
// become 8. Both arguments must refer to the same header. An empty menu gives 0.
std::uint8_t PadMenuLabels(const DocumentImage& image, ImageEdits edits) {
    std::uint8_t width = 0;
    for (std::size_t k = 1; k <= MenuCount(image); ++k) {
        FixedString<LabelCapacity> label(MenuLabel(image, k));
        TrimRight(label);
        width = std::max(width, static_cast<std::uint8_t>(label.Size()));
    }
    for (std::size_t k = 1; k <= MenuCount(image); ++k) {
        FixedString<LabelCapacity> label(MenuLabel(image, k));
        TrimRight(label);
        label.AppendRepeated(' ', width - label.Size());
        WriteLabel(edits, k, label);
    }
    return width;
}

} // namespace tome
