// Image validation and everything it lets through: expansion, drawing, labels, sections.
#include "fuzz_support.h"

#include "document/line_access.h"
#include "headless/headless_console.h"
#include "page/page_drawing.h"
#include "viewer/startup.h"

#include <cstdlib>
#include <vector>

using namespace tome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<fuzz::FuzzImage> fuzzed = fuzz::ValidImageFromBytes(data, size);
    if (!fuzzed)
        return 0;

    HeadlessConsole console(25, (size & 1) == 0);
    Reader reader;
    UseImage(reader, fuzzed->Image);
    StartScreenLayers(reader, console);
    if (!StartViewer(reader))
        return 0;
    const std::size_t cells = reader.Screen.Cells.size();

    // A line's expansion and drawing depend only on where it starts, so each start is taken
    // once: many fuzzed lines share a start, and the rest would repeat the same work.
    std::uint16_t lines = LineCount(reader.Image);
    std::vector<std::uint16_t> distinct;
    std::vector<bool> seen(BodySize, false);
    for (std::uint16_t n = 1; n <= lines; ++n) {
        std::size_t start = LineStart(reader.Image, n);
        if (!seen[start]) {
            seen[start] = true;
            distinct.push_back(n);
        }
    }
    LineBuffer buf;
    for (std::uint16_t n : distinct) {
        ExpandLine(reader.Image, n, buf, true);
        ExpandLine(reader.Image, n, buf, false);
        if (buf.Size() > LineCapacity)
            std::abort();
    }
    for (std::uint8_t offset : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{7},
                                std::uint8_t{186}, std::uint8_t{193}}) {
        reader.View.ColumnOffset = offset;
        for (std::uint16_t n : distinct)
            DrawLine(reader, n, 2 + n % 23);
    }
    for (std::uint16_t first : {std::uint16_t(1), std::uint16_t(lines / 2 + 1), lines}) {
        std::uint16_t a = SectionFirstLine(reader.Image, first);
        std::uint16_t b = SectionLastLine(reader.Image, first);
        if (a < 1 || b > lines)
            std::abort();
    }
    DrawTopBar(reader);
    if (reader.Screen.Cells.size() != cells)
        std::abort();
    return 0;
}
