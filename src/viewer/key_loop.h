// The viewer's main loop: moves the view and starts the commands.
#pragma once

#include "page/reader.h"

namespace tome {

// Reads keys and acts on them until Q, or until the reader confirms the quit question.
void KeyLoop(Reader& reader);
// Shows one more line at the bottom, if there is one.
void LineDown(Reader& reader);
// Shows one more line at the top, if there is one.
void LineUp(Reader& reader);

} // namespace tome
