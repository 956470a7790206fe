// A global search of a wide document for a text in none of its lines: the GNU GPL version 3
// over and over, 500,000 and 1,000,000 lines (about 26 and 52 MB), held in memory or read
// from a wide image's frames, for a key of ASCII letters and for keys with other characters.
#include "document/wide_text.h"
#include "headless/headless_console.h"
#include "packing/wide_image_writer.h"
#include "search/search.h"
#include "support/cp437.h"
#include "support/text_encoding.h"
#include "viewer/reader.h"
#include "viewer/startup.h"
#include "wide_gpl.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace tome {
namespace {

constexpr std::size_t MillionLines = 1'000'000;

// The document's lines: in memory (0) or from the frames of its wide image (1).
std::unique_ptr<WideLines> GplLines(std::size_t lines, bool fromImage) {
    const WideDocument& document = bench::WideGplDocument(lines);
    if (!fromImage)
        return std::make_unique<MemoryWideLines>(document.Lines);
    WrittenWideImage written;
    WideWriteOptions options;
    options.Level = 3;
    if (WriteWideImage(document, options, written))
        return nullptr;
    WideTextRead read = OpenWideImage(std::move(written.Bytes));
    return read.Text ? std::move(read.Text->Lines) : nullptr;
}

// The keys F reads: the text (a character beyond ASCII as the terminal delivers it), Enter
// and G for a global search.
void TypeSearch(HeadlessConsole& console, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t u = 0;
        i += std::max<std::size_t>(DecodeUtf8(utf8, i, u), 1);
        std::optional<std::uint8_t> code = UnicodeToCp437(u);
        if (u < 0x80)
            console.PushChar(static_cast<std::uint8_t>(u));
        else if (code && *code >= 0x20)
            console.Push(Key{false, *code, 0, u});
        else
            console.Push(Key{true, 0, 0, u});
    }
    console.PushChar(KeyEnter);
    console.PushChar('g');
}

constexpr std::string_view Keys[] = {"zebra", "привет", "ÉTÉ"};

void WideSearchNotFound(benchmark::State& state) {
    auto lines = static_cast<std::size_t>(state.range(0));
    std::string_view key = Keys[state.range(1)];
    WideText wide;
    wide.Lines = GplLines(lines, state.range(2) != 0);
    if (!wide.Lines || wide.Lines->LineCount() != lines) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    HeadlessConsole console;
    Reader reader;
    OwnedImage blank = NewBlankImage(); // the classic image stays empty and unused
    UseImage(reader, blank.Image);
    reader.Wide = &wide;
    StartScreenLayers(reader, console);
    StartViewer(reader);
    for (auto _ : state) {
        TypeSearch(console, key);
        SearchDocument(reader, reader.Search, reader.ChosenLines, false);
        if (reader.Search.FoundLine != 0)
            state.SkipWithError("the text was found");
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WideSearchNotFound)
    ->ArgNames({"lines", "key", "image"})
    ->ArgsProduct({{MillionLines / 2, MillionLines}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tome
