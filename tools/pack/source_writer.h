// Writes the document of an image back out as a source in tome-pack's own format.
#pragma once

#include "document/document_image.h"
#include "document/wide_image.h"

#include <optional>
#include <string>
#include <vector>

namespace tome {

// Sets source to a UTF-8 source that packs again into image's document: every directive with
// its value, a @section line where each section starts, styles as {b}...{/b}, and characters
// above 127 as the Unicode characters they show. Notes for the user (an image stored without
// packing) are appended to notes. Gives a fault naming the line or field when the source
// format cannot express the image; source is then left empty.
std::optional<std::string> UnpackImage(const DocumentImage& image, std::string& source,
                                       std::vector<std::string>& notes);

// Sets source to a UTF-8 source that packs again into the wide image's document: @wide first,
// then the directives and lines as UnpackImage writes them, the wide image's elements as the
// marks that read back to them. Gives a fault naming the line or field when the source format
// cannot express the image (an element that has no mark, a menu entry below level 1), or when
// a frame of the image is damaged; source is then left empty.
std::optional<std::string> UnpackWideImage(const WideImage& image, std::string& source);

} // namespace tome
