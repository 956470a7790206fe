// The wide image a reader file carries after its program, read with read(2) alone: the
// trailer at the file's end, then the image it points to. Never mapped, never run.
#pragma once

#include "document/wide_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tome {

// What a reader file carries after its program.
enum class CarriedWide {
    None,       // no trailer: a classic reader
    Found,      // Bytes holds the image, at most MaxWideImageBytes
    Damaged,    // Fault says what is wrong with the trailer
    Unreadable, // Fault says why the file could not be read (no /proc in a bare root, say)
};

struct CarriedWideImage {
    CarriedWide Status = CarriedWide::None;
    std::vector<std::uint8_t> Bytes;
    std::string Fault; // "its wide image's trailer fails its checksum"
};

// Reads the wide image of the reader file at path: the trailer with one pread, checked
// alone, then the image with another. Whether the image is a good one is ReadWideImage's to
// tell.
CarriedWideImage ReadCarriedWideImage(const std::string& path);

// The wide image of the running reader, from its own file (/proc/self/exe).
CarriedWideImage ReadOwnWideImage();

// The running reader's wide image opened by its head alone: the trailer, the header, the
// fields and the index are read and checked now, each frame with pread when it is needed, so
// the first page of a large document waits for no more than its own frame. Text is set when
// Status is Found.
struct CarriedWideText {
    CarriedWide Status = CarriedWide::None;
    std::optional<WideText> Text;
    std::string Fault;
};
CarriedWideText OpenOwnWideImage();

} // namespace tome
