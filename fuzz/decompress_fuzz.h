// Shared by the decompression fuzz targets: fuzz bytes read as one format's stream (its
// magic put before them when they lack it), decompressed under a small limit, every fault
// one of the two kinds, every text within the limit, and a text refused as a bomb at one
// byte under its size.
#pragma once

#include "packing/decompress.h"
#include "support/whole_number.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tome::fuzz {

inline std::string_view MagicOf(Compression format) {
    using namespace std::string_view_literals;
    switch (format) {
    case Compression::Gzip:
        return "\x1F\x8B\x08"sv;
    case Compression::Xz:
        return "\xFD"
               "7zXZ\0"sv;
    case Compression::Lzma:
        return "\x5D\0\0\1\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv; // a dictionary of 64 KiB
    case Compression::Zstd:
        return "\x28\xB5\x2F\xFD"sv;
    case Compression::Bzip2:
        return "BZh91AY&SY"sv;
    case Compression::None:
        break;
    }
    return {};
}

inline int FuzzDecompress(Compression format, const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Limit = 1u << 20;
    std::string input(reinterpret_cast<const char*>(data), size);
    if (TellCompression(input) != format)
        input.insert(0, MagicOf(format));
    if (TellCompression(input) != format)
        return 0; // a legacy lzma header its tools would not take
    Decompressed out = Decompress(input, Limit);
    const std::string damaged =
        "the " + std::string(CompressionName(format)) + " data is damaged: ";
    auto bomb = [](std::size_t limit) {
        return "more than " + GroupedNumber(limit) + " bytes once decompressed";
    };
    if (out.Fault) {
        if (!out.Text.empty() || (!out.Fault->starts_with(damaged) && *out.Fault != bomb(Limit)))
            std::abort();
        return 0;
    }
    if (out.Text.size() > Limit)
        std::abort();
    if (!out.Text.empty()) {
        Decompressed under = Decompress(input, out.Text.size() - 1);
        if (under.Fault != bomb(out.Text.size() - 1))
            std::abort();
    }
    return 0;
}

} // namespace tome::fuzz
