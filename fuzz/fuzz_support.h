// Shared by the fuzz targets: turning fuzz bytes into a document image.
#pragma once

#include "document/document_image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tome::fuzz {

using FuzzImage = OwnedImage;

// Builds an image from a few control bytes followed by body bytes: header fields from the
// control bytes, lines split at carriage returns (or, when asked, line starts read from the
// body as words), phrases, labels, headings and info lines cut from the body bytes.
FuzzImage ImageFromBytes(const std::uint8_t* data, std::size_t size);

} // namespace tome::fuzz
