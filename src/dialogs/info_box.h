// The info box of the I key.
#pragma once

#include "page/page.h"

namespace tome {

// Shows the document's info lines in a framed box until a key, then restores the screen.
void InfoBox(Page& page);

} // namespace tome
