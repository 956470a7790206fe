// A global search for a text in no line of a full-size document, in process.
#include "document/document_image.h"
#include "document/line_access.h"
#include "headless/headless_console.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminfo.h"
#include "search/search.h"
#include "viewer/reader.h"
#include "viewer/startup.h"

#include "large_document.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>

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

// F's answers typed ahead, the text, Enter and G for a global search, then the search itself:
// it fails and the message shows.
void SearchForZebra(benchmark::State& state, HeadlessConsole& console, Reader& reader) {
    for (char c : std::string_view("zebra"))
        console.PushChar(static_cast<std::uint8_t>(c));
    console.PushChar(KeyEnter);
    console.PushChar('g');
    SearchDocument(reader, reader.Search, reader.ChosenLines, false);
    if (reader.Search.FoundLine != 0)
        state.SkipWithError("the text was found");
}

void GlobalSearchNotFound(benchmark::State& state) {
    bench::LargeImage large = BuildLargeImage();
    HeadlessConsole console;
    Reader reader;
    UseImage(reader, large.Image);
    StartScreenLayers(reader, console);
    StartViewer(reader);

    std::size_t expandedBytes = 0;
    LineBuffer line;
    for (std::uint16_t n = 1; n <= Lines; ++n) {
        ExpandLine(reader.Image, n, line, false);
        expandedBytes += line.Size();
    }

    for (auto _ : state)
        SearchForZebra(state, console, reader);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(Lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(expandedBytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
    state.counters["expanded_bytes"] = static_cast<double>(expandedBytes);
}
BENCHMARK(GlobalSearchNotFound)->Unit(benchmark::kMillisecond);

// A headless console that also composes every frame it is shown into the bytes xterm would be
// sent, as the terminal console does, and counts them.
class ComposingConsole : public HeadlessConsole {
  public:
    explicit ComposingConsole(const TerminalAbilities& abilities) {
        Terminal.Abilities = abilities;
        for (int c = 0; c < 256; ++c)
            Terminal.Glyphs[static_cast<std::size_t>(c)] = std::string(1, static_cast<char>(c));
        StartTerminalScreen(Terminal, 25);
        ComposeClear(Terminal);
    }
    void Present(const Frame& frame) override {
        HeadlessConsole::Present(frame);
        ComposeFrame(Terminal, frame);
        Bytes += Terminal.Out.size();
        Terminal.Out.clear();
    }
    TerminalScreen Terminal;
    std::size_t Bytes = 0;
};

// The failing search of a document of range(0) lines, its progress figure shown at every
// poll (range(1) = 1: the clock moves on 100 ms between two polls) or never (0: the scan is
// over before the notice is due).
void SearchWithProgress(benchmark::State& state) {
    bench::LargeImage large = BuildLargeImage();
    SetHeaderWord(large.Image, LineCountOffset, static_cast<std::uint16_t>(state.range(0)));
    std::optional<TerminalEntry> entry = LoadTerminfoFor("xterm-256color");
    if (!entry) {
        state.SkipWithError("no terminfo entry for xterm-256color");
        return;
    }
    ComposingConsole console(ReadTerminalAbilities(*entry, 25, 80, true));
    console.MsPerClockRead = state.range(1) != 0 ? 100 : 0;
    Reader reader;
    UseImage(reader, large.Image);
    StartScreenLayers(reader, console);
    StartViewer(reader);
    PresentScreen(reader.Screen);
    std::size_t presents = console.Presents, bytes = console.Bytes;
    for (auto _ : state)
        SearchForZebra(state, console, reader);
    double searches = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(console.Presents - presents) / searches;
    state.counters["bytes"] = static_cast<double>(console.Bytes - bytes) / searches;
}
BENCHMARK(SearchWithProgress)
    ->ArgNames({"lines", "progress"})
    ->ArgsProduct({{1500, Lines}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
