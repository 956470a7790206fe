// Reading Markdown that drives cmark-gfm's lists: a wide table, links among emphasis, links
// among open image openers and one long paragraph, each at two sizes, so that the times show how
// the work grows with the input; and an ordinary document of headings, paragraphs, lists, code,
// tables and quotes, read for the classic and the wide image.
#include "packing/markdown_reader.h"
#include "packing/wide_markdown_reader.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Sentences of made-up words, about width bytes a line, from a fixed seed.
class Words {
  public:
    std::string Line(std::size_t width) {
        std::string line;
        while (line.size() < width) {
            if (!line.empty())
                line += ' ';
            std::uint32_t pick = Next() % 100;
            if (pick < 40) {
                line += Common[Next() % Common.size()];
            } else {
                for (std::uint32_t syllables = 1 + Next() % 3; syllables-- > 0;)
                    line += std::string(Starts[Next() % Starts.size()]) +
                            Vowels[Next() % Vowels.size()] + Ends[Next() % Ends.size()];
            }
            if (pick % 12 == 0)
                line += '.';
        }
        return line;
    }

  private:
    std::uint32_t Next() {
        State_ = State_ * 1103515245u + 12345u;
        return State_ >> 16;
    }
    static constexpr std::array<const char*, 12> Starts = {"",   "b",  "cr", "d",  "f",  "gr",
                                                           "th", "pl", "sh", "st", "tr", "wh"};
    static constexpr std::array<const char*, 8> Vowels = {"a",  "e",  "i",  "o",
                                                          "ou", "ea", "ee", "io"};
    static constexpr std::array<const char*, 8> Ends = {"", "", "n", "rt", "st", "ng", "ck", "th"};
    static constexpr std::array<const char*, 12> Common = {
        "the", "of", "and", "to", "a", "in", "is", "that", "was", "for", "on", "with"};
    std::uint32_t State_ = 3;
};

// A document of about that many bytes, in the shape of widebench.py's Markdown file: each
// section a paragraph and a list of plain, emphasised and code items, then in turn a heading
// of level 2 or 3, fenced code, a table, or a quote and a line in bold.
std::string OrdinaryDocument(std::size_t bytes) {
    Words words;
    std::string out = "# Benchmark document\n\n";
    for (std::size_t section = 0; out.size() < bytes; ++section) {
        std::size_t kind = section % 5;
        if (kind == 0)
            out += "## Section " + std::to_string(section + 1) + "\n\n";
        else if (kind == 1)
            out += "### Part of section " + std::to_string(section) + "\n\n";
        out += words.Line(340) + "\n\n";
        out += "- " + words.Line(65) + "\n- *" + words.Line(65) + "*\n- `" +
               words.Line(30).substr(0, 30) + "`\n\n";
        if (kind == 2)
            out += "```\n" + words.Line(65) + "\n" + words.Line(65) + "\n```\n\n";
        else if (kind == 3)
            out += "| a | b |\n|---|---|\n| " + words.Line(20).substr(0, 20) + " | " +
                   words.Line(20).substr(0, 20) + " |\n\n";
        else if (kind == 4)
            out += "> " + words.Line(65) + "\n\n**" + words.Line(65) + "**\n\n";
    }
    return out;
}

void ReadOrdinaryMarkdown(benchmark::State& state) {
    std::string source = OrdinaryDocument(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        SourceDocument document;
        MarkdownCounts counts;
        benchmark::DoNotOptimize(ReadMarkdown("bench.md", source, {}, document, counts));
        benchmark::DoNotOptimize(document.Lines.data());
    }
    state.counters["source_bytes"] = static_cast<double>(source.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(ReadOrdinaryMarkdown)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void ReadOrdinaryWideMarkdown(benchmark::State& state) {
    std::string source = OrdinaryDocument(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        WideDocument document;
        MarkdownCounts counts;
        benchmark::DoNotOptimize(ReadWideMarkdown("bench.md", source, {}, document, counts));
        benchmark::DoNotOptimize(document.Lines.data());
    }
    state.counters["source_bytes"] = static_cast<double>(source.size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(ReadOrdinaryWideMarkdown)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tome
