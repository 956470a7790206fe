// Reads a Markdown document (CommonMark with GitHub's tables, strikethrough, autolinks, task
// lists and footnotes, parsed by cmark-gfm) into the document model of a tome source: lines
// reflowed to the text width, headings as sections and menu entries, tables drawn in boxes.
#pragma once

#include "packing/source_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tome {

// The left margin of a Markdown document; the text width is 80 columns less it.
constexpr std::uint8_t MarkdownMargin = 2;

// What the mapping left out, for the summary.
struct MarkdownCounts {
    // Past the classic image's limits (the wide image's in brackets):
    std::size_t UnlabelledSections = 0; // menu headings past the 56 menu entries (10,000)
    std::size_t PlainHeadings = 0;      // menu headings past the 140 sections (100,000)
    std::size_t CutLines = 0;           // code and table lines cut at 255 columns (16,384)
    std::size_t LossyCharacters = 0;    // the wide reading's characters written as "?" (--lossy)
    // Units of work, linear in the source: the bounds pass's, the most cmark-gfm's delimiter
    // and cell lists take, and the walk's.
    std::size_t Steps = 0;
    std::size_t Pieces = 0;       // the pieces cmark-gfm parsed one at a time
    std::size_t LargestPiece = 0; // the bytes of the largest
    std::size_t ParsedBytes = 0;  // the bytes it was given, pieces parsed again counted again
};

namespace markdown {
class LineSink;
}

// True for a file name ending in .md or .markdown, in any case, perhaps followed by a
// compressed file's ending (README.md.gz, WithoutCompressionSuffix).
bool IsMarkdownFileName(std::string_view fileName);

// Reads the Markdown source (the bytes of file fileName) into document, every character
// converted as a native source converts it (plain forms counted in the document), the cuts
// counted in counts. Returns the first error; the body size is left to the packing.
std::optional<Diagnostic> ReadMarkdown(std::string_view fileName, std::string_view source,
                                       const SourceOptions& options, SourceDocument& document,
                                       MarkdownCounts& counts);

// ReadMarkdown with a text larger than pieceSize parsed in pieces of about that size (cut
// where the cut changes nothing), each piece's tree freed before the next is parsed.
std::optional<Diagnostic> ReadMarkdown(std::string_view fileName, std::string_view source,
                                       const SourceOptions& options, SourceDocument& document,
                                       MarkdownCounts& counts, std::size_t pieceSize);

// The reading that ReadMarkdown and ReadWideMarkdown share: the source's front matter blanked,
// its bounds and nesting bound, then parsed in pieces of about pieceSize and walked, each
// piece's lines given to sink: code page 437 text, or Unicode kept when wide. The plain forms
// and "?"s written and the limit an error met are added to tally.
std::optional<Diagnostic> ReadMarkdownInto(std::string_view source, const SourceOptions& options,
                                           bool wide, markdown::LineSink& sink,
                                           ConversionTally& tally, MarkdownCounts& counts,
                                           std::size_t pieceSize);

} // namespace tome
