// Reading Markdown that drives cmark-gfm's lists: a wide table, links among emphasis, links
// among open image openers and one long paragraph, each at two sizes, so that the times show how
// the work grows with the input.
#include "packing/markdown_reader.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace tome {
namespace {

std::string Times(std::string_view text, std::size_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// A header row, a delimiter row and a body row of that many columns.
std::string WideTable(std::size_t columns) {
    return "|" + Times(" a |", columns) + "\n|" + Times("---|", columns) + "\n|" +
           Times(" b |", columns) + "\n";
}

// One paragraph of that many links, each with emphasis after it.
std::string LinksAndEmphasis(std::size_t count) {
    return Times("[a](b) *c* ", count) + "\n";
}

// One paragraph of that many image openers left open, each with a link inside.
std::string OpenImagesAndLinks(std::size_t count) {
    return Times("![[]()", count) + "\n";
}

// One paragraph on one line of about that many bytes.
std::string LongParagraph(std::size_t bytes) {
    return Times("word wordy ", bytes / 11) + "\n";
}

void ReadMarkdownOf(benchmark::State& state, std::string (*make)(std::size_t)) {
    std::string source = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        SourceDocument document;
        MarkdownCounts counts;
        benchmark::DoNotOptimize(ReadMarkdown("bench.md", source, {}, document, counts));
        benchmark::DoNotOptimize(document.Lines.data());
    }
    state.counters["source_bytes"] = static_cast<double>(source.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK_CAPTURE(ReadMarkdownOf, WideTable, WideTable)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadMarkdownOf, LinksAndEmphasis, LinksAndEmphasis)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadMarkdownOf, OpenImagesAndLinks, OpenImagesAndLinks)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadMarkdownOf, LongParagraph, LongParagraph)
    ->Arg(8'000'000)
    ->Arg(16'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tome
