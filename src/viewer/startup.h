// Start-up and shutdown of the viewer.
#pragma once

#include "page/reader.h"
#include "page/schemes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tome {

// Shown, between two line ends, when the colour argument is no scheme number.
constexpr std::string_view ValidColoursMessage = "Valid colours 0..18";

// The scheme number a colour argument names, from its first 6 characters; none when the
// argument is no number from 0 to 18.
std::optional<std::uint8_t> ColourArgumentNumber(std::string_view argument);
// Applies the document's scheme, or the one the single command-line argument names.
// Returns false when that argument is bad: the program then ends with status 0 after
// showing ValidColoursMessage, without StopViewer.
bool ReadColourArgument(Reader& reader);

// The layers' start-up on a console: text screen, boxes, keyboard.
void StartScreenLayers(Reader& reader, Console& console);
// Sets up the viewer's state and draws the first screen; false on a bad colour argument.
bool StartViewer(Reader& reader);
// Puts blinking, the cursor and the attribute back and clears the screen.
void StopViewer(Reader& reader);

// The whole run on a started console: StartViewer, the key loop, StopViewer. Returns the
// exit status; on a bad colour argument it returns 0 with badColourArgument set.
int RunViewer(Reader& reader, bool& badColourArgument);

} // namespace tome
