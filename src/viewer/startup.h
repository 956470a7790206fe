// Start-up and shutdown of the viewer.
#pragma once

#include "page/schemes.h"
#include "viewer/follow.h"
#include "viewer/reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// Shown, between two line ends, when the colour argument is no scheme number.
constexpr std::string_view ValidColoursMessage = "Valid colours 0..18";

// The scheme number a colour argument names, from its first 6 characters; none when the
// argument is no number from 0 to 18.
std::optional<std::uint8_t> ColourArgumentNumber(std::string_view argument);
// Applies the document's scheme, or the one named by arguments (the command-line arguments
// after the program name) when there is exactly one. Returns false when that one is no
// scheme number; the program refuses such an argument before it starts the viewer.
bool ReadColourArgument(Reader& reader, const std::vector<std::string>& arguments);

// The layers' start-up on a console: text screen, boxes, keyboard.
void StartScreenLayers(Reader& reader, Console& console);
// Sets up the viewer's state and draws the first screen; false on a bad colour argument.
bool StartViewer(Reader& reader, const std::vector<std::string>& arguments = {});
// Puts blinking, the cursor and the attribute back and clears the screen.
void StopViewer(Reader& reader);

// How a run of the viewer ended.
enum class ViewerEnd : std::uint8_t {
    Quit,              // the reader quit; the screen was put back
    BadColourArgument, // the colour argument named no scheme; nothing was drawn
    Break,             // Ctrl-Break: nothing more was shown, the screen was left as it was
    EndOfInput,        // the console's input ended: as Break, but an ordinary end
};

// The whole run on a started console: StartViewer, the key loop, StopViewer. With a watch,
// the key loop follows the watched document (see KeyLoop). Ctrl-Break and the end of input
// skip StopViewer: the console shows nothing more once it has ended.
ViewerEnd RunViewer(Reader& reader, const std::vector<std::string>& arguments,
                    DocumentWatch* watch = nullptr);
// The program's exit status after a run that ended so.
int ExitStatus(ViewerEnd end);

} // namespace tome
