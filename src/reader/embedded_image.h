// The document carried inside this program's own image.
#pragma once

#include "document/document_image.h"

namespace tome {

// The embedded pieces, bound in place: the reader reads them and edits a few header fields in
// memory. The building tool finds them by their marker in the executable file and writes a
// document in their place.
WritableImage EmbeddedDocumentImage();

} // namespace tome
