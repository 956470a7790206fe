// tome-pack's source reader and packer: any bytes give an error, or an image the reader
// accepts whose lines expand back to the source text.
#include "packing/document_packer.h"
#include "packing/source_reader.h"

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
    std::vector<Diagnostic> warnings;
    if (ReadSource("fuzz.tome", source, options, document, warnings))
        return 0;
    PackOptions packOptions;
    packOptions.packing = (data[0] & 4) == 0;
    packOptions.lossy = options.lossy;
    PackedDocument packed;
    if (FitVisibleTildes(document, packOptions) || PackDocument(document, packOptions, packed))
        return 0;
    if (VerifyPackedImage(packed.raw, document))
        std::abort();
    return 0;
}
