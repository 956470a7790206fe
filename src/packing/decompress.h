// Compressed files told by their first bytes (gzip, xz, the legacy lzma format, zstd,
// bzip2) and decompressed into memory, never past a limit the caller sets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

enum class Compression { None, Gzip, Xz, Lzma, Zstd, Bzip2 };

// The compression whose magic bytes begins with, or None. A text hardly begins so: each
// magic holds a control byte but bzip2's, "BZh1".."BZh9" and a block's signature.
Compression TellCompression(std::string_view bytes);

// The format's name as its tools give it: "gzip", "xz", "lzma", "zstd", "bzip2".
std::string_view CompressionName(Compression format);

// The text inside compressed bytes, or the fault, one phrase for after "NAME: ": "more than
// N bytes once decompressed" as soon as the text passes limit (no more than limit + 1 bytes
// are ever held), or "the gzip data is damaged: why" for a damaged or cut stream. Every
// member of a gzip or bzip2 file, stream of an xz file and frame of a zstd file is read, in
// order, as their tools read them. Bytes of no compression are the text themselves.
struct Decompressed {
    std::string Text;
    std::optional<std::string> Fault;
};
Decompressed Decompress(std::string_view bytes, std::size_t limit);

// name without one ending of a compressed file (".gz", ".xz", ".lzma", ".zst", ".bz2", in
// any case), so that README.md.gz is told by README.md.
std::string_view WithoutCompressionSuffix(std::string_view name);

} // namespace tome
