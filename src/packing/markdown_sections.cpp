// Sections, labels and the title from the headings; the lines encoded as stored bytes.
#include "packing/markdown_sections.h"

#include "document/document_image.h"

#include <string>

namespace tome::markdown {

// Turns laid-out lines into the document's title, sections and stored bytes, then checks the line
// count. Lines may arrive in several calls: the caller keeps one Assembly across them so that only
// the first labelled level-1 heading sets the title, and section positions continue from the lines
// already stored. CheckLines belongs after the last append.
void AppendLines(Lines& lines, Assembly& assembly, SourceDocument& document,
                 MarkdownCounts& counts) {
    if (document.Lines.empty())
        document.Lines.reserve(lines.size());
    std::string bytes;
    for (OutLine& l : lines) {
        // Verbatim lines, such as table rows, keep their trailing blanks; elsewhere trimming stops
        // at a link anchor or break.
        if (!l.Verbatim)
            while (!l.Chars.empty() && IsBlank(l.Chars.back()))
                l.Chars.pop_back();
        if (l.Heading == 1 && !assembly.Titled && !l.Label.empty()) {
            document.Title = CutAtWord(l.Label, TitleCapacity);
            assembly.Titled = true;
        }
        if (l.Heading != 0 && !l.Label.empty()) {
            std::size_t count = document.Sections.size();
            if (count < MaxMenuEntries) {
                document.Sections.push_back(
                    {document.Lines.size() + 1, CutAtWord(l.Label, LabelCapacity)});
            } else if (count < MaxSections) {
                document.Sections.push_back({document.Lines.size() + 1, {}});
                ++counts.UnlabelledSections;
            } else {
                ++counts.PlainHeadings;
            }
        }
        // Encoded in one buffer used again, each line is stored in a string of its own size.
        if (Encode(l.Chars, bytes))
            ++counts.CutLines;
        document.Lines.push_back({bytes, l.SourceLine});
        // Swapping with an empty text releases the memory at once, which clear() need not do.
        Text().swap(l.Chars);
    }
    Lines().swap(lines);
}

std::optional<Diagnostic> CheckLines(const SourceDocument& document) {
    if (document.Lines.empty())
        return Diagnostic{1, "the document has no text lines; it needs at least one"};
    // Index MaxLines is the first line past the limit, so the error points there.
    if (document.Lines.size() > MaxLines)
        return Diagnostic{document.Lines[MaxLines].SourceLine,
                          "the document has " + GroupedNumber(document.Lines.size()) +
                              " lines; the limit is " + GroupedNumber(MaxLines)};
    return std::nullopt;
}

std::optional<Diagnostic> Assemble(Lines& lines, SourceDocument& document, MarkdownCounts& counts) {
    Assembly assembly;
    AppendLines(lines, assembly, document, counts);
    return CheckLines(document);
}

} // namespace tome::markdown
