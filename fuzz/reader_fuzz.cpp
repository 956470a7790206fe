// The whole reader on the headless console: a fuzzed image driven by fuzzed keys.
#include "fuzz_support.h"

#include "headless/headless_console.h"
#include "headless/memory_file_system.h"
#include "headless/memory_printer.h"
#include "viewer/key_loop.h"
#include "viewer/startup.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace tome;

namespace {

// The headless console, checking each frame it is shown: cells for every position of the
// screen, and a shown cursor inside it. It keeps the top row of the frame before the last,
// which after the shutdown's clear is the last frame the key loop showed.
class CheckedConsole : public HeadlessConsole {
  public:
    using HeadlessConsole::HeadlessConsole;
    void Present(const Frame& frame) override {
        HeadlessConsole::Present(frame);
        bool shown = frame.CursorStart <= frame.CursorEnd;
        if (frame.Cells->size() != std::size_t{frame.Rows} * frame.Columns ||
            (shown && (frame.CursorColumn < 1 || frame.CursorColumn > frame.Columns ||
                       frame.CursorRow < 1 || frame.CursorRow > frame.Rows)))
            std::abort();
        std::swap(Before, Last);
        Last.assign(frame.Cells->begin(), frame.Cells->begin() + frame.Columns);
    }
    std::vector<Cell> Before; // top rows
    std::vector<Cell> Last;
};

// When the key loop has ended, the reader is back on the page: no box left open, and the
// top bar across the whole first row in the bar colour.
void CheckBackOnThePage(const Reader& reader, const CheckedConsole& console) {
    if (reader.Boxes.Depth != 0 || console.Before.empty())
        std::abort();
    for (const Cell& cell : console.Before)
        if (cell.Attr != reader.View.BarColour)
            std::abort();
}

// Keys past this many mostly repeat what shorter runs reach, at a screen's drawing each.
constexpr std::size_t MaxKeys = 128;

} // namespace

// Input: two bytes giving the length of the image part, the image part, then keys as pairs
// of bytes (bit 0 of the first: extended; the second: the code).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    std::size_t imageBytes =
        std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0] | (data[1] << 8)));
    std::optional<fuzz::FuzzImage> fuzzed = fuzz::ValidImageFromBytes(data + 2, imageBytes);
    if (!fuzzed)
        return 0;

    const std::uint8_t* keys = data + 2 + imageBytes;
    std::size_t keyBytes = size - 2 - imageBytes;
    std::uint8_t rows = static_cast<std::uint8_t>(25 + (keyBytes % 3) * 12);
    CheckedConsole console(rows, (imageBytes & 1) == 0);
    console.WindDownWhenOut = true;
    for (std::size_t i = 0; i + 1 < keyBytes && console.Keys.size() < MaxKeys; i += 2) {
        Key key{(keys[i] & 1) != 0, keys[i + 1]};
        // Ctrl-Break ends the process, and a console never hands over an ordinary 0 (that
        // marks an extended key).
        if (!key.Extended && (key.Code == 3 || key.Code == 0))
            continue;
        console.Push(key);
    }
    MemoryPrinter printer;
    MemoryFileSystem files;
    if (keyBytes % 7 == 3)
        files.SpaceLeft = keyBytes * 13;
    if (keyBytes % 11 == 5)
        printer.FailAfter = keyBytes;
    Reader reader;
    UseImage(reader, fuzzed->Image);
    reader.Output.Printer = &printer;
    reader.Output.Files = &files;
    std::vector<std::string> arguments;
    if (keyBytes % 5 == 1)
        arguments = {std::to_string(keyBytes % 20)};
    StartScreenLayers(reader, console);
    const std::size_t cells = reader.Screen.Cells.size();
    const ViewerEnd end = RunViewer(reader, arguments);
    if (reader.Screen.Cells.size() != cells)
        std::abort();
    if (end == ViewerEnd::Quit)
        CheckBackOnThePage(reader, console);
    return 0;
}
