// Expanding every line of a packed document of the greatest line count, 16,800 lines.
#include "bench_data.h"
#include "document/document_image.h"
#include "document/line_access.h"
#include "packing/document_packer.h"
#include "packing/source_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

namespace tome {
namespace {

// The body holds 16,800 lines only when they pack to under three bytes each, so the lines are
// made of the GPL's most frequent short words, as wide as a few trial widths let them be.
bool BuildFullDocument(PackedDocument& packed, double& width) {
    std::string text = bench::BenchData("GPL-3");
    if (text.empty())
        text = "the reader shows every line of the document it carries packed with phrases ";
    std::map<std::string, int> counts;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (word.size() >= 2 && word.size() <= 5)
            ++counts[word];
    // Counts are stored negated so that the plain ascending sort puts the most frequent word
    // first: one seen 9 times sorts as -9, ahead of one seen 4 times as -4. Equal counts fall back
    // to alphabetical order.
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [word, count] : counts)
        ranked.push_back({-count, word});
    std::sort(ranked.begin(), ranked.end());
    ranked.resize(std::min<std::size_t>(ranked.size(), 48));
    // A fixed seed gives the same sequence, and so the same document, on each run.
    std::mt19937 random(1);
    // Widths are tried from 40 down to 8, so the first that packs is the widest of them. Words are
    // added whole, so a line ends up between target and target + 5 bytes long: 39 bytes plus a
    // blank and a five-letter word makes 45.
    for (std::size_t target = 40; target >= 8; target -= 4) {
        SourceDocument document;
        std::size_t characters = 0;
        while (document.Lines.size() < MaxLines) {
            std::string line;
            while (line.size() < target) {
                if (!line.empty())
                    line += ' ';
                line += ranked[random() % ranked.size()].second;
            }
            characters += line.size();
            document.Lines.push_back({line, document.Lines.size() + 1});
        }
        // A true result means packing failed, and the next narrower width is tried with a new
        // document.
        if (!PackDocument(document, {}, packed)) {
            width = static_cast<double>(characters) / MaxLines;
            return true;
        }
    }
    return false;
}

// The GPL three times over: 2,022 lines of ordinary width.
bool BuildGplDocument(PackedDocument& packed, double& width) {
    std::string text = bench::BenchData("GPL-3");
    SourceDocument document;
    std::vector<Diagnostic> warnings;
    if (text.empty() || ReadSource("GPL-3", text + text + text, {}, document, warnings) ||
        PackDocument(document, {}, packed))
        return false;
    // TextBytes counts one byte for each line end, which the 1 takes off again: 5,100 bytes in 100
    // lines give a width of 50.
    width = static_cast<double>(packed.TextBytes) / static_cast<double>(document.Lines.size()) - 1;
    return true;
}

// The document is built before the timed loop, so only the expansion is measured.
void ExpandEveryLine(benchmark::State& state, bool (*build)(PackedDocument&, double&)) {
    PackedDocument packed;
    double width = 0;
    if (!build(packed, width)) {
        state.SkipWithError("the document cannot be built (is bench/data/GPL-3 there?)");
        return;
    }
    // The image is bound through a pointer into packed.Raw, so packed has to outlive it and keep
    // its bytes in place.
    WritableImage image = BindRawImage(packed.Raw.data());
    bool keepStyles = state.range(0) != 0;
    std::size_t characters = 0;
    LineBuffer line;
    for (auto _ : state) {
        for (std::uint16_t n = 1; n <= LineCount(image); ++n) {
            ExpandLine(image, n, line, keepStyles);
            characters += line.Size();
        }
        // Using the sum keeps the compiler from dropping the expansions as dead work.
        benchmark::DoNotOptimize(characters);
    }
    // kIsRate divides the total by the measured time: 10 passes over 16,800 lines count as 168,000
    // lines.
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * LineCount(image), benchmark::Counter::kIsRate);
    state.counters["line_width"] = width;
    state.counters["body_bytes"] = static_cast<double>(packed.BodyBytes);
    state.counters["text_bytes"] = static_cast<double>(packed.TextBytes);
}
BENCHMARK_CAPTURE(ExpandEveryLine, lines_16800, BuildFullDocument)
    ->ArgName("keep_styles")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
// Runs only with keepStyles false, unlike the full document above.
BENCHMARK_CAPTURE(ExpandEveryLine, gpl_3_times, BuildGplDocument)
    ->ArgName("keep_styles")
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tome
