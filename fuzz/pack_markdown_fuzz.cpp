// The Markdown reader: any bytes give an error, or lines that all fit a stored line, and an
// image the reader accepts whose lines expand back to them.
#include "fuzz_support.h"

using namespace tome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::optional<fuzz::FuzzSource> source = fuzz::SourceFromBytes(data, size))
        fuzz::ReadAndCheckMarkdown(*source);
    return 0;
}
