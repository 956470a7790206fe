// Packing speed and the packed size of the GNU GPL version 3, alone and three times over.
#include "bench_data.h"
#include "packing/document_packer.h"
#include "packing/source_reader.h"

#include <benchmark/benchmark.h>

namespace tome {
namespace {

void PackGpl(benchmark::State& state) {
    std::string text = bench::BenchData("GPL-3");
    if (text.empty()) {
        state.SkipWithError("cannot read bench/data/GPL-3");
        return;
    }
    std::string source;
    for (int64_t copy = 0; copy < state.range(0); ++copy)
        source += text;
    SourceDocument document;
    std::vector<Diagnostic> warnings;
    if (ReadSource("GPL-3", source, {}, document, warnings)) {
        state.SkipWithError("GPL-3 does not read as a source");
        return;
    }
    PackedDocument packed;
    for (auto _ : state) {
        if (PackDocument(document, {}, packed)) {
            state.SkipWithError("GPL-3 does not fit");
            return;
        }
        benchmark::DoNotOptimize(packed.Raw.data());
    }
    // Packed body bytes over source bytes, each line end counted as one byte.
    state.counters["ratio"] =
        static_cast<double>(packed.BodyBytes) / static_cast<double>(packed.TextBytes);
    state.counters["source_bytes"] = static_cast<double>(packed.TextBytes);
    state.counters["body_bytes"] = static_cast<double>(packed.BodyBytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(packed.TextBytes));
}
BENCHMARK(PackGpl)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tome
