// Markdown into a wide document.
#include "packing/wide_markdown_reader.h"

namespace tome {

std::optional<Diagnostic> ReadWideMarkdown(std::string_view fileName, std::string_view source,
                                           const SourceOptions& options, WideDocument& document,
                                           MarkdownCounts& counts) {
    (void)fileName;
    (void)source;
    (void)options;
    (void)counts;
    document = WideDocument{};
    return Diagnostic{0, "Markdown does not make a wide document yet"};
}

} // namespace tome
