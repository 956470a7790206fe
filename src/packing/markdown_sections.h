// The last step of reading Markdown: the laid-out lines become the document's sections, menu
// labels, title and stored lines.
#pragma once

#include "packing/markdown_reader.h"
#include "packing/markdown_text.h"
#include "packing/source_reader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tome::markdown {

// Where the walk's lines go, piece by piece: a classic or a wide document.
class LineSink {
  public:
    virtual ~LineSink() = default;
    // Drops what was read: the document as it is before its first line.
    virtual void Clear() = 0;
    virtual std::size_t LineCount() const = 0;
    virtual void Reserve(std::size_t lines) = 0;
    // Appends lines (emptied), the targets of their links in links (from 1), counting in
    // counts what does not fit.
    virtual void Append(Lines& lines, const std::vector<std::string>& links,
                        MarkdownCounts& counts) = 0;
    // The error for a document of no lines or too many.
    virtual std::optional<Diagnostic> Finish() = 0;
};

// Whether a level-1 heading has given the document its title yet.
struct Assembly {
    bool Titled = false;
};

// Appends lines (emptied) to the document's lines with their sections, labels and stored
// bytes; the first level-1 heading is the title. Counts what does not fit.
void AppendLines(Lines& lines, Assembly& assembly, SourceDocument& document,
                 MarkdownCounts& counts);

// The error for a document of no lines or too many.
std::optional<Diagnostic> CheckLines(const SourceDocument& document);

// AppendLines and CheckLines over the lines of a whole document.
std::optional<Diagnostic> Assemble(Lines& lines, SourceDocument& document, MarkdownCounts& counts);

} // namespace tome::markdown
