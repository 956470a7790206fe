// The few bytes the reader changes in its loaded document, in memory only.
#pragma once

#include "document/document_image.h"

#include <cstddef>
#include <cstdint>

namespace tome {

// Write access to the header of the document being shown, for the changes listed below and
// no others: the scheme Alt-C picks, a menu style put right, the menu labels made one width.
struct ImageEdits {
    std::uint8_t* Header = nullptr;
};
inline ImageEdits EditsOf(const WritableImage& image) {
    return {image.Header};
}

void StoreSchemeNumber(ImageEdits edits, std::uint8_t scheme);
void StoreMenuStyle(ImageEdits edits, std::uint8_t style);
// Cuts menu label k to at most `length` characters.
void CutMenuLabel(ImageEdits edits, std::size_t k, std::uint8_t length);

// Trims every menu label and pads each to the widest one's length; returns that width
// (the LabelWidth). Runs once at start-up.
std::uint8_t PadMenuLabels(const DocumentImage& image, ImageEdits edits);

} // namespace tome
