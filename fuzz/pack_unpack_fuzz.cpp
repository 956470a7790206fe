// tome-pack --unpack on any image the reader accepts: it writes a source that reads back to
// the same document, or names what cannot be written and leaves the source empty.
#include "fuzz_support.h"

#include "source_writer.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace tome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<fuzz::FuzzImage> fuzzed = fuzz::ValidImageFromBytes(data, size);
    if (!fuzzed)
        return 0;
    std::string source = "not yet";
    std::vector<std::string> notes;
    // UnpackImage reads its own source back and compares every field and line with the
    // image, so a success here is a checked round trip.
    if (auto cannot = UnpackImage(fuzzed->Image, source, notes)) {
        if (!source.empty() || cannot->empty())
            std::abort();
    } else if (source.empty() || source.back() != '\n') {
        std::abort();
    }
    return 0;
}
