// Writes the document of an image back out as a source in tome-pack's own format.
#pragma once

#include "document/document_image.h"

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

} // namespace tome
