// The Markdown reader and the packer: any bytes give an error, or lines that all fit a
// stored line, and an image the reader accepts whose lines expand back to them.
#include "document/document_image.h"
#include "packing/document_packer.h"
#include "packing/markdown_reader.h"

#include <cstdlib>
#include <string_view>
#include <vector>

using namespace tome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    SourceOptions options;
    options.encoding = (data[0] & 1) ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    options.lossy = (data[0] & 2) != 0;
    options.strict = (data[0] & 8) != 0;
    std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
    SourceDocument document;
    MarkdownCounts counts;
    if (ReadMarkdown("fuzz.md", source, options, document, counts))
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
    PackedDocument packed;
    if (PackDocument(document, {}, packed))
        return 0;
    if (VerifyPackedImage(packed.raw, document))
        std::abort();
    return 0;
}
