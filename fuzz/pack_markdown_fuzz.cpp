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
    if (ReadMarkdown("fuzz.md", source->Text, source->Options, document, counts))
        return 0;
    if (document.Sections.size() > MaxSections || document.Title.size() > TitleCapacity)
        std::abort();
    for (const DocumentLine& line : document.Lines)
        if (ExpandedWidth(line.Bytes) > LineCapacity)
            std::abort();
    for (std::size_t k = 0; k < document.Sections.size(); ++k)
        if (document.Sections[k].Label.size() > LabelCapacity ||
            (k >= MaxMenuEntries && !document.Sections[k].Label.empty()))
            std::abort();
    PackOptions packOptions;
    packOptions.Packing = (source->Control & 4) == 0;
    fuzz::PackAndVerify(document, packOptions);
    return 0;
}
