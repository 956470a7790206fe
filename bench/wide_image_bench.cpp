// Writing and reading a wide image of a 1,000,000-line text (the GNU GPL version 3 over and
// over, about 52 MB): writing at two zstd levels, opening with the first frame, and
// decoding the whole text, at half and at full length to show the work grows with the text.
#include "document/wide_image.h"
#include "packing/wide_image_writer.h"
#include "wide_gpl.h"

#include <benchmark/benchmark.h>

#include <map>

namespace tome {
namespace {

constexpr std::size_t MillionLines = 1'000'000;

const WrittenWideImage& GplImage(std::size_t lines) {
    static std::map<std::size_t, WrittenWideImage> images;
    WrittenWideImage& image = images[lines];
    if (image.Bytes.empty() && !bench::WideGplDocument(lines).Lines.empty())
        WriteWideImage(bench::WideGplDocument(lines), {}, image);
    return image;
}

void WriteWide(benchmark::State& state) {
    const WideDocument& document = bench::WideGplDocument(MillionLines);
    if (document.Lines.empty()) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    WideWriteOptions options;
    options.Level = static_cast<int>(state.range(0));
    WrittenWideImage written;
    for (auto _ : state) {
        if (WriteWideImage(document, options, written)) {
            state.SkipWithError("the text does not write");
            return;
        }
        benchmark::DoNotOptimize(written.Bytes.data());
    }
    state.counters["text_bytes"] = static_cast<double>(written.TextBytes);
    state.counters["image_bytes"] = static_cast<double>(written.Bytes.size());
    state.counters["ratio"] =
        static_cast<double>(written.Bytes.size()) / static_cast<double>(written.TextBytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written.TextBytes));
}
BENCHMARK(WriteWide)->Arg(3)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a reader does before its first page: the header, fields and index, then frame 1.
void OpenWideFirstFrame(benchmark::State& state) {
    const WrittenWideImage& image = GplImage(MillionLines);
    if (image.Bytes.empty()) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    for (auto _ : state) {
        WideImageRead read = ReadWideImage(image.Bytes);
        WideFrameRead frame = DecodeWideFrame(*read.Image, 0);
        benchmark::DoNotOptimize(frame.Frame->Text.data());
    }
}
BENCHMARK(OpenWideFirstFrame)->Unit(benchmark::kMicrosecond);

// Every frame decoded and checked, as a search through the whole text does.
void DecodeWideText(benchmark::State& state) {
    const WrittenWideImage& image = GplImage(static_cast<std::size_t>(state.range(0)));
    if (image.Bytes.empty()) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    WideImageRead read = ReadWideImage(image.Bytes);
    for (auto _ : state) {
        std::optional<WideProblem> problem = CheckWideText(*read.Image);
        benchmark::DoNotOptimize(problem);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.TextBytes));
}
BENCHMARK(DecodeWideText)->Arg(MillionLines / 2)->Arg(MillionLines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tome
