// The last step of reading Markdown: the laid-out lines become the document's sections, menu
// labels, title and stored lines.
#pragma once

#include "packing/markdown_reader.h"
#include "packing/markdown_text.h"
#include "packing/source_reader.h"

#include <optional>

namespace tome::markdown {

// Gives the document lines their sections, labels and stored bytes; the first level-1
// heading is the title. Counts what does not fit; gives an error for no lines or too many.
std::optional<Diagnostic> Assemble(Lines& lines, SourceDocument& document, MarkdownCounts& counts);

} // namespace tome::markdown
