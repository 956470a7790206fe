// A global search for a text in no line of a full-size document, in process.
#include "document/document_image.h"
#include "document/line_access.h"
#include "page/reader.h"
#include "platform/headless_console.h"
#include "search/search.h"
#include "viewer/startup.h"

#include "large_document.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace tome;

constexpr std::uint16_t Lines = bench::LargeLines;

// Lines packed as densely as the body allows: phrase codes, with now and then a tab, a style
// code or a plain letter. No phrase and no line holds the letter z.
bench::LargeImage BuildLargeImage() {
    return bench::BuildLargeImage("Search benchmark", 25, [](std::size_t n, std::uint8_t* out) {
        std::size_t bytes = n % 5 == 0 ? 2 : 3; // 2.8 bytes and a carriage return a line
        for (std::size_t k = 0; k < bytes; ++k) {
            std::size_t pick = (n * 13 + k * 29) % 97;
            std::uint8_t c = static_cast<std::uint8_t>(FirstPhraseCode + (n * 7 + k * 31) % 128);
            if (pick == 0)
                c = TabByte;
            else if (pick == 1)
                c = BoldOn;
            else if (pick == 2)
                c = static_cast<std::uint8_t>('A' + n % 25);
            out[k] = c;
        }
        return bytes;
    });
}

void GlobalSearchNotFound(benchmark::State& state) {
    bench::LargeImage large = BuildLargeImage();
    HeadlessConsole console;
    Reader reader;
    UseImage(reader, large.image);
    StartScreenLayers(reader, console);
    StartViewer(reader);

    std::size_t expandedBytes = 0;
    for (std::uint16_t n = 1; n <= Lines; ++n) {
        ExpandLine(reader.image, n, reader.LineBuf, false);
        expandedBytes += reader.LineBuf.Size();
    }

    for (auto _ : state) {
        // F, the text, Enter, G; the search fails and the message shows.
        for (char c : std::string_view("zebra"))
            console.PushChar(static_cast<std::uint8_t>(c));
        console.PushChar(KeyEnter);
        console.PushChar('g');
        SearchDocument(reader);
        if (reader.search.FoundLine != 0)
            state.SkipWithError("the text was found");
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(Lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(expandedBytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expanded_bytes"] = static_cast<double>(expandedBytes);
}
BENCHMARK(GlobalSearchNotFound)->Unit(benchmark::kMillisecond);

} // namespace
