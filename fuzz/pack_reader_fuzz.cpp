// tome-pack's search for the image in a reader file (--reader, --dump-image): any bytes give
// a fault or an image inside the file after a search that reads each byte at most once, and writing
// a new image there changes only its bytes and is found again at the same place.
#include "document/document_image.h"
#include "packing/reader_file.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace tome;

// Input: one control byte, then the file. Bit 0 of the control byte appends a blank image's
// worth of zero bytes, so that short inputs can describe a file that holds a whole image.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) != 0)
        file.append(RawImageSize, '\0');

    // Whatever the program headers say, each byte is searched at most once.
    if (SearchImage(file).BytesSearched > file.size())
        std::abort();
    std::size_t offset = 0;
    bool found = !FindImage(file, offset);
    std::vector<std::uint8_t> raw;
    bool extracted = !ExtractImage(file, raw);
    if (found != extracted)
        std::abort();
    if (!found)
        return 0;
    if (offset < ImageMarkerSize || offset > file.size() || file.size() - offset < RawImageSize ||
        raw.size() != RawImageSize ||
        file.compare(offset, RawImageSize, reinterpret_cast<const char*>(raw.data()),
                     RawImageSize) != 0)
        std::abort();

    // A new image, whose bytes hold no part of the marker, goes exactly where the old was.
    std::vector<std::uint8_t> fresh(RawImageSize, 0xA5);
    std::string written;
    if (WriteReader(file, fresh, written))
        std::abort();
    if (written.size() != file.size() || written.compare(0, offset, file, 0, offset) != 0 ||
        written.compare(offset + RawImageSize, std::string::npos, file, offset + RawImageSize,
                        std::string::npos) != 0)
        std::abort();
    std::size_t again = 0;
    if (FindImage(written, again) || again != offset)
        std::abort();
    return 0;
}
