// Sending a full-size document to a file and printing it, in process on the memory ports.
#include "document/document_image.h"
#include "output/printing.h"
#include "output/send_to_file.h"
#include "platform/headless_console.h"
#include "platform/memory_file_system.h"
#include "platform/memory_printer.h"
#include "viewer/reader.h"
#include "viewer/startup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace tome;

constexpr std::uint16_t Lines = MaxLines; // 16,800

// 16,800 lines of a phrase and one more byte (three bytes stored, the body holds no more):
// a letter, now and then a style code or a tab.
struct LargeImage {
    std::unique_ptr<std::uint8_t[]> raw;
    DocumentImage image;
};

LargeImage BuildLargeImage() {
    LargeImage large;
    large.raw = std::make_unique<std::uint8_t[]>(RawImageSize);
    std::memset(large.raw.get(), 0, RawImageSize);
    DocumentImage image = BindRawImage(large.raw.get());
    large.image = image;
    WriteStandardCodeSets(image.phraseCodes, image.styleCodes);
    SetHeaderString(image, TitleOffset, TitleCapacity, "Output benchmark");
    image.header[PackingOnOffset] = 1;
    image.header[LeftMarginOffset] = 4;
    image.header[OutputRightsOffset] = 3;
    for (std::size_t slot = 0; slot < 128; ++slot) {
        std::uint8_t* phrase = image.phraseTable + PhraseSlotSize * slot;
        phrase[0] = 6;
        for (std::size_t k = 1; k <= 5; ++k)
            phrase[k] = static_cast<std::uint8_t>('a' + (slot * 7 + k * 11) % 26);
        phrase[6] = ' ';
    }
    SetHeaderWord(image, LineCountOffset, Lines);
    std::size_t p = 0;
    for (std::size_t n = 1; n <= Lines; ++n) {
        SetHeaderWord(image, LineStartOffset(n), static_cast<std::uint16_t>(p));
        image.body[p++] = static_cast<std::uint8_t>(FirstPhraseCode + (n * 7) % 128);
        image.body[p++] = n % 7 == 0 ? BoldOn : n % 11 == 0 ? TabByte : 'x';
        image.body[p++] = CarriageReturn;
    }
    return large;
}

struct BenchReader {
    BenchReader() : large(BuildLargeImage()) {
        reader.image = large.image;
        reader.files = &files;
        reader.printer = &printer;
        StartScreenLayers(reader, console);
        StartViewer(reader);
        reader.lineRange = {1, Lines};
        reader.output.LastFileName.Assign("bench.txt");
    }
    LargeImage large;
    HeadlessConsole console;
    MemoryFileSystem files;
    MemoryPrinter printer;
    Reader reader;
};

void SendWholeDocument(benchmark::State& state) {
    BenchReader b;
    std::size_t bytes = 0;
    for (auto _ : state) {
        WriteRangeToFile(b.reader, false);
        bytes = b.files.files["bench.txt"].size();
        b.files.writeSizes.clear();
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
        b.printer.bytes.clear();
        b.printer.writes = 0;
        PrintJob job;
        SetPrinterCodes(b.reader, job);
        PrintRange(b.reader, job);
        bytes = b.printer.bytes.size();
        writes = b.printer.writes;
    }
    state.counters["lines"] = benchmark::Counter(static_cast<double>(Lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["stream_bytes"] = static_cast<double>(bytes);
    state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(PrintWholeDocument)->Unit(benchmark::kMillisecond);

} // namespace
