// The raw document image inside a reader file: found by its marker, copied out or replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

// The architectures tome readers are built for.
enum class Architecture { Unknown, X86_64, Aarch64 };

// What the start of an ELF program says: 64 or 32 bits, its byte order and its machine type
// (the 16 bits at offset 18, in that byte order: 62 for x86-64, 183 for aarch64).
struct ElfHeader {
    bool Wide = false;      // 64 bits
    bool BigEndian = false; // no tome reader is
    std::uint16_t Machine = 0;
};

// The header of an ELF program of either byte order; nothing for a file that is no such program.
std::optional<ElfHeader> ReadElfHeader(std::string_view file);

// The machine type of a little-endian ELF program; nothing for a file that is no such program.
std::optional<std::uint16_t> ElfMachine(std::string_view file);

// The architecture of a reader file by its ELF machine type; Unknown for any other file.
Architecture ReaderArchitecture(std::string_view file);

// "x86_64", "aarch64"; empty for Unknown.
std::string_view ArchitectureName(Architecture architecture);

// The architecture named x86_64 or aarch64 (or amd64 and arm64, the names Debian uses).
std::optional<Architecture> ArchitectureNamed(std::string_view name);

// The architecture this program was built for.
Architecture OwnArchitecture();

// Where the image of a reader starts, or why it cannot be told, and how many bytes the search
// passed over: each byte of the file at most once, whatever the program headers say.
struct ImageSearch {
    std::optional<std::string> Fault;
    std::size_t Offset = 0;
    std::size_t BytesSearched = 0;
};

// Searches reader for the raw image: it starts right after the only copy of ImageMarker. Gives
// a fault when the marker is missing, stands more than once, or the image after it is cut short.
ImageSearch SearchImage(std::string_view reader);

// SearchImage's fault, or nothing with offset set to where the image starts.
std::optional<std::string> FindImage(std::string_view reader, std::size_t& offset);

// Whether file holds the image marker anywhere: it is then a reader, or meant to be one.
bool HoldsImageMarker(std::string_view file);

// Copies reader into output with raw (RawImageSize bytes) in place of its image.
std::optional<std::string> WriteReader(std::string_view reader,
                                       const std::vector<std::uint8_t>& raw, std::string& output);

// Copies the raw image out of reader.
std::optional<std::string> ExtractImage(std::string_view reader, std::vector<std::uint8_t>& raw);

} // namespace tome
