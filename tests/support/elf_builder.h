// Small ELF program files in memory, for the tests of finding a reader's image.
#pragma once

#include <cstdint>
#include <string>

namespace tome::test {

constexpr std::uint16_t X86_64Machine = 62, Aarch64Machine = 183, Arm32Machine = 40;

// A little-endian ELF64 file for machine with one loaded, writable segment from byte 256 on,
// and after it bytes outside any segment.
std::string ElfWithWritableSegment(const std::string& segment, const std::string& after,
                                   std::uint16_t machine = X86_64Machine);

} // namespace tome::test
