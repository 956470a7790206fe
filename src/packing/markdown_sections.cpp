// Sections, labels and the title from the headings; the lines encoded as stored bytes.
#include "packing/markdown_sections.h"

#include "document/document_image.h"

#include <string>

namespace tome::markdown {

std::optional<Diagnostic> Assemble(Lines& lines, SourceDocument& document, MarkdownCounts& counts) {
    bool titled = false;
    for (OutLine& l : lines) {
        if (!l.verbatim)
            while (!l.text.empty() && IsBlank(l.text.back()))
                l.text.pop_back();
        if (l.heading == 1 && !titled && !l.label.empty()) {
            document.title = CutAtWord(l.label, TitleCapacity);
            titled = true;
        }
        if (l.heading != 0 && !l.label.empty()) {
            std::size_t count = document.sections.size();
            if (count < MaxMenuEntries) {
                document.sections.push_back(
                    {document.lines.size() + 1, CutAtWord(l.label, LabelCapacity)});
            } else if (count < MaxSections) {
                document.sections.push_back({document.lines.size() + 1, {}});
                ++counts.unlabelledSections;
            } else {
                ++counts.plainHeadings;
            }
        }
        std::string bytes;
        if (Encode(l.text, bytes))
            ++counts.cutLines;
        document.lines.push_back({std::move(bytes), l.sourceLine});
    }
    if (document.lines.empty())
        return Diagnostic{1, "the document has no text lines; it needs at least one"};
    if (document.lines.size() > MaxLines)
        return Diagnostic{document.lines[MaxLines].sourceLine,
                          "the document has " + GroupedNumber(document.lines.size()) +
                              " lines; the limit is " + GroupedNumber(MaxLines)};
    return std::nullopt;
}

} // namespace tome::markdown
