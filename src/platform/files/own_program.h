// Where the running program's file ends, from its own ELF headers in memory: a reader file
// that holds nothing past that carries no wide image, and one stat(2) tells it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tome {

// Past the ELF header, the segment and section tables and every segment's bytes, as the
// headers mapped with the program say; none where they cannot tell (the section count kept
// elsewhere, no header mapped).
std::optional<std::uint64_t> OwnProgramEnd();

// Whether the file at path may hold bytes past a program that ends at end: true when it is
// longer, and when its size or the end is unknown, so that a caller that looks says why.
bool FileGoesPast(const std::string& path, std::optional<std::uint64_t> end);

} // namespace tome
