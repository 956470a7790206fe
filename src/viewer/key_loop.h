// The viewer's main loop: moves the view and starts the commands.
#pragma once

#include "viewer/follow.h"
#include "viewer/reader.h"

#include <optional>

namespace tome {

// Reads keys and acts on them until Q, until the reader confirms the quit question, or until
// the console ends. With a watch (given, or the reader's own), each time the console's event
// source wakes it, the loop takes the watch's news, as the contents menu does while it is
// open. Gives how the console ended, or none when the reader quit.
std::optional<ConsoleEnd> KeyLoop(Reader& reader, DocumentWatch* watch = nullptr);
// Shows the last page of the lines known (End); a text still arriving is followed as it grows.
void GoToEnd(Reader& reader);
// Shows one more line at the bottom, if there is one.
void LineDown(Reader& reader);
// Shows one more line at the top, if there is one.
void LineUp(Reader& reader);

} // namespace tome
