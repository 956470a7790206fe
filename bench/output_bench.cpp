// Sending a full-size document to a file and printing it, in process on the memory ports.
#include "document/document_image.h"
#include "headless/headless_console.h"
#include "headless/memory_file_system.h"
#include "headless/memory_printer.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "viewer/reader.h"
#include "viewer/startup.h"

#include "large_document.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace tome;

constexpr std::uint16_t Lines = bench::LargeLines;

// A phrase and one more byte a line (three bytes stored, the body holds no more): a letter,
// now and then a style code or a tab; a margin of 4.
bench::LargeImage BuildLargeImage() {
    bench::LargeImage large =
        bench::BuildLargeImage("Output benchmark", 26, [](std::size_t n, std::uint8_t* out) {
            out[0] = static_cast<std::uint8_t>(FirstPhraseCode + (n * 7) % 128);
            out[1] = n % 7 == 0 ? BoldOn : n % 11 == 0 ? TabByte : 'x';
            return std::size_t{2};
        });
    large.Image.Header[LeftMarginOffset] = 4;
    large.Image.Header[OutputRightsOffset] = 3;
    return large;
}

struct BenchReader {
    BenchReader() : Large(BuildLargeImage()) {
        UseImage(Session, Large.Image);
        Session.Output.Files = &Files;
        Session.Output.Printer = &Printer;
        StartScreenLayers(Session, Console);
        StartViewer(Session);
        Session.ChosenLines = {1, Lines};
        Session.Output.LastFileName.Assign("bench.txt");
    }
    bench::LargeImage Large;
    HeadlessConsole Console;
    MemoryFileSystem Files;
    MemoryPrinter Printer;
    Reader Session;
};

void SendWholeDocument(benchmark::State& state) {
    BenchReader b;
    std::size_t bytes = 0;
    for (auto _ : state) {
        b.Files.Files.erase("bench.txt"); // a new file each time, as T makes it
        WriteRangeToFile(b.Session, b.Session.Output, b.Session.ChosenLines, NameKind::Free);
        bytes = b.Files.Files["bench.txt"].size();
        b.Files.WriteSizes.clear();
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(Lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(SendWholeDocument)->Unit(benchmark::kMillisecond);

void PrintWholeDocument(benchmark::State& state) {
    BenchReader b;
    std::size_t bytes = 0, writes = 0;
    for (auto _ : state) {
        b.Printer.Bytes.clear();
        b.Printer.Writes = 0;
        PrintJob job;
        SetPrinterCodes(b.Session.Output, job);
        PrintRange(b.Session, b.Session.Output, b.Session.ChosenLines, job);
        bytes = b.Printer.Bytes.size();
        writes = b.Printer.Writes;
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(Lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["stream_bytes"] = static_cast<double>(bytes);
    state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(PrintWholeDocument)->Unit(benchmark::kMillisecond);

} // namespace
