// The Markdown reader and the packer: any bytes give an error, or lines that all fit a
// stored line, and an image the reader accepts whose lines expand back to them.
#include "fuzz_support.h"

#include "packing/markdown_reader.h"

#include <cstdlib>

using namespace tome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<fuzz::FuzzSource> source = fuzz::SourceFromBytes(data, size);
    if (!source)
        return 0;
    SourceDocument document;
    MarkdownCounts counts;
    if (ReadMarkdown("fuzz.md", source->text, source->options, document, counts))
        return 0;
    if (document.sections.size() > MaxSections || document.title.size() > TitleCapacity)
        std::abort();
    for (const DocumentLine& line : document.lines)
        if (ExpandedWidth(line.bytes) > LineCapacity)
            std::abort();
    for (std::size_t k = 0; k < document.sections.size(); ++k)
        if (document.sections[k].label.size() > LabelCapacity ||
            (k >= MaxMenuEntries && !document.sections[k].label.empty()))
            std::abort();
    PackOptions packOptions;
    packOptions.packing = (source->control & 4) == 0;
    fuzz::PackAndVerify(document, packOptions);
    return 0;
}
