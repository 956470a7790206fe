// A failing search with folding over 1,000,000 lines of mixed text, the size of the largest
// wide document: ASCII words, and a Cyrillic line now and then.
#include "support/search_fold.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tome;

constexpr std::size_t Lines = 1'000'000;

// Lines of about 60 bytes: words picked from n, every seventh line in Russian with an
// English word or two. No line holds "zebra" or "жираф" in any case.
struct MixedText {
    std::string Bytes;
    std::vector<std::size_t> Starts; // each line's first byte, and the text's end
};

MixedText BuildMixedText(std::size_t lines) {
    static constexpr std::string_view English[] = {
        "The",   "quick", "brown", "fox",    "jumps",  "over",  "lazy",   "dog",
        "while", "Every", "line",  "counts", "READER", "pages", "search", "text",
    };
    static constexpr std::string_view Russian[] = {
        "Съешь", "же", "ещё",   "этих", "мягких", "французских",
        "булок", "да", "выпей", "чаю",  "ПРИВЕТ", "страница",
    };
    MixedText text;
    text.Starts.reserve(lines + 1);
    for (std::size_t n = 0; n < lines; ++n) {
        text.Starts.push_back(text.Bytes.size());
        std::size_t start = text.Bytes.size();
        bool russian = n % 7 == 3;
        for (std::size_t k = 0; text.Bytes.size() - start < 56; ++k) {
            std::size_t pick = (n * 31 + k * 17 + n / 13) % 97;
            if (k > 0)
                text.Bytes += ' ';
            if (russian && pick % 5 != 0)
                text.Bytes += Russian[pick % std::size(Russian)];
            else
                text.Bytes += English[pick % std::size(English)];
        }
    }
    text.Starts.push_back(text.Bytes.size());
    return text;
}

void FailingFoldedSearch(benchmark::State& state, std::string_view keyText) {
    static const MixedText text = BuildMixedText(Lines);
    FoldedText key, scratch;
    FoldForSearch(keyText, key);
    std::string_view bytes = text.Bytes;
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t n = 0; n < Lines; ++n) {
            std::string_view line =
                bytes.substr(text.Starts[n], text.Starts[n + 1] - text.Starts[n]);
            found += FindFolded(line, key, scratch).has_value();
        }
        if (found != 0)
            state.SkipWithError("the key was found");
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["lines"] = benchmark::Counter(static_cast<double>(Lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["text_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void FailingSearchAsciiKey(benchmark::State& state) {
    FailingFoldedSearch(state, "ZEBRA");
}
BENCHMARK(FailingSearchAsciiKey)->Unit(benchmark::kMillisecond);

void FailingSearchCyrillicKey(benchmark::State& state) {
    FailingFoldedSearch(state, "ЖИРАФ");
}
BENCHMARK(FailingSearchCyrillicKey)->Unit(benchmark::kMillisecond);

// Folding alone, without the search, over the same lines.
void FoldLines(benchmark::State& state) {
    static const MixedText text = BuildMixedText(Lines);
    FoldedText scratch;
    std::string_view bytes = text.Bytes;
    for (auto _ : state) {
        for (std::size_t n = 0; n < Lines; ++n) {
            FoldForSearch(bytes.substr(text.Starts[n], text.Starts[n + 1] - text.Starts[n]),
                          scratch);
            benchmark::DoNotOptimize(scratch.Text.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(FoldLines)->Unit(benchmark::kMillisecond);

// One character with range(0) marks in reverse canonical order, which the fold sorts: the
// time for 2n marks is about twice the time for n.
void FoldManyMarks(benchmark::State& state) {
    std::string text = "a";
    for (std::int64_t k = 0; k < state.range(0); ++k)
        text += k % 2 == 0 ? "\u0301" : "\u0323"; // classes 230 and 220, out of order
    FoldedText scratch;
    for (auto _ : state) {
        FoldForSearch(text, scratch);
        benchmark::DoNotOptimize(scratch.Text.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FoldManyMarks)->Arg(1 << 14)->Arg(1 << 15)->Arg(1 << 16)->Unit(benchmark::kMicrosecond);

} // namespace
