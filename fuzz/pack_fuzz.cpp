// tome-pack's source reader and packer: any bytes give an error, or an image the reader
// accepts whose lines expand back to the source text.
#include "fuzz_support.h"

#include "packing/source_reader.h"

#include <vector>

using namespace tome;

constexpr std::size_t PhrasedTextLimit = 16 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<fuzz::FuzzSource> source = fuzz::SourceFromBytes(data, size);
    if (!source)
        return 0;
    SourceDocument document;
    std::vector<Diagnostic> warnings;
    if (ReadSource("fuzz.tome", source->Text, source->Options, document, warnings))
        return 0;
    // Choosing phrases is the costly step and its cases show on small texts, so longer texts
    // are laid out without phrases and the fuzzer's time goes to more inputs.
    PackOptions packOptions;
    packOptions.Packing = (source->Control & 4) == 0 && source->Text.size() <= PhrasedTextLimit;
    packOptions.Lossy = source->Options.Lossy;
    if (!FitVisibleTildes(document, packOptions))
        fuzz::PackAndVerify(document, packOptions);
    return 0;
}
