// The bzip2 decompression on any bytes: damage, cut streams, bombs (decompress_fuzz.h).
#include "decompress_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tome::fuzz::FuzzDecompress(tome::Compression::Bzip2, data, size);
}
