// Writing and reading a wide image of a 1,000,000-line text (the GNU GPL version 3 over and
// over, about 52 MB): writing at two zstd levels; opening with the first frame and decoding
// the last, at half and at full length to show that this work stays the same; and decoding
// the whole text, at both lengths to show that work grows with the text.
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

// What a reader does before its first page: the header, fields and index, then frame 1; at
// half and at full length, to show that the first page's work does not grow with the text.
void OpenWideFirstFrame(benchmark::State& state) {
    const WrittenWideImage& image = GplImage(static_cast<std::size_t>(state.range(0)));
    if (image.Bytes.empty()) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    for (auto _ : state) {
        WideImageRead read = ReadWideImage(image.Bytes);
        WideFrameRead frame = DecodeWideFrame(*read.Image, 0);
        benchmark::DoNotOptimize(frame.Frame->Text.data());
    }
    WideImageRead read = ReadWideImage(image.Bytes);
    state.counters["frame_text_bytes"] = static_cast<double>(read.Image->Frames[0].DecodedBytes);
}
BENCHMARK(OpenWideFirstFrame)
    ->Arg(MillionLines / 2)
    ->Arg(MillionLines)
    ->Unit(benchmark::kMicrosecond);

// What End waits for once the image is open: the last frame.
void DecodeWideLastFrame(benchmark::State& state) {
    const WrittenWideImage& image = GplImage(static_cast<std::size_t>(state.range(0)));
    if (image.Bytes.empty()) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    WideImageRead read = ReadWideImage(image.Bytes);
    std::size_t last = read.Image->Frames.size() - 1;
    for (auto _ : state) {
        WideFrameRead frame = DecodeWideFrame(*read.Image, last);
        benchmark::DoNotOptimize(frame.Frame->Text.data());
    }
    state.counters["frame_text_bytes"] = static_cast<double>(read.Image->Frames[last].DecodedBytes);
}
BENCHMARK(DecodeWideLastFrame)
    ->Arg(MillionLines / 2)
    ->Arg(MillionLines)
    ->Unit(benchmark::kMicrosecond);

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
