#include "support/elf_builder.h"

namespace tome::test {

std::string ElfWithWritableSegment(const std::string& segment, const std::string& after,
                                   std::uint16_t machine) {
    std::string file(256, '\0');
    file.replace(0, 6,
                 "\x7F"
                 "ELF\x02\x01");
    auto put = [&](std::size_t at, std::uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            file[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
    };
    put(18, machine, 2);
    put(0x20, 64, 8); // program headers at 64
    put(0x36, 56, 2); // of 56 bytes
    put(0x38, 1, 2);  // one of them
    put(64, 1, 4);    // PT_LOAD
    put(68, 6, 4);    // readable and writable
    put(72, 256, 8);  // file offset
    put(96, segment.size(), 8);
    return file + segment + after;
}

} // namespace tome::test
