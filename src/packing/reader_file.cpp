// Locating the image in a reader file by its marker.
#include "packing/reader_file.h"

#include "document/document_image.h"

#include <algorithm>
#include <cstring>

namespace tome {

namespace {

// tome-pack keeps the marker scrambled, so that its own file does not hold it and cannot be
// taken for a reader; the volatile key keeps the compiler from storing the plain marker.
constexpr std::uint8_t MarkerKey = 0x5A;

struct ScrambledMarker {
    std::uint8_t Bytes[ImageMarkerSize];
};

constexpr ScrambledMarker ScrambleMarker() {
    ScrambledMarker scrambled{};
    for (std::size_t i = 0; i < ImageMarkerSize; ++i)
        scrambled.Bytes[i] = static_cast<std::uint8_t>(ImageMarker[i] ^ MarkerKey);
    return scrambled;
}

constexpr ScrambledMarker Scrambled = ScrambleMarker();

std::string Marker() {
    volatile std::uint8_t key = MarkerKey;
    std::string marker(ImageMarkerSize, '\0');
    for (std::size_t i = 0; i < ImageMarkerSize; ++i)
        marker[i] = static_cast<char>(Scrambled.Bytes[i] ^ key);
    return marker;
}

struct FileRange {
    std::size_t Offset;
    std::size_t Size;
};

template <typename T> T ReadLittle(std::string_view file, std::size_t at) {
    T value = 0;
    for (std::size_t k = sizeof(T); k-- > 0;)
        value = static_cast<T>((value << 8) | static_cast<std::uint8_t>(file[at + k]));
    return value;
}

// Where the marker is looked for. In an ELF program the image lives in initialised, writable
// data, so only the loaded, writable segments count: the compiler's debug information holds
// copies of the marker's value that must not be taken for the image. Any other file is
// searched whole.
struct SearchPlan {
    std::vector<FileRange> Ranges;  // where the marker may stand
    std::vector<FileRange> Headers; // what must not change: the ELF and program headers
};

SearchPlan SearchRanges(std::string_view file) {
    SearchPlan whole = {{{0, file.size()}}, {}};
    if (file.size() < 6 ||
        !file.starts_with("\x7F"
                          "ELF") ||
        (file[4] != 1 && file[4] != 2) || file[5] != 1) // 32 or 64 bits, little-endian
        return whole;
    bool wide = file[4] == 2;
    // The header ends after the program header count: 52 bytes for 32 bits, 64 for 64.
    if (file.size() < (wide ? 64u : 52u))
        return whole;
    std::uint64_t tableAt =
        wide ? ReadLittle<std::uint64_t>(file, 0x20) : ReadLittle<std::uint32_t>(file, 0x1C);
    std::uint16_t entrySize = ReadLittle<std::uint16_t>(file, wide ? 0x36 : 0x2A);
    std::uint16_t entries = ReadLittle<std::uint16_t>(file, wide ? 0x38 : 0x2C);
    std::size_t needed = wide ? 56 : 32;
    if (entries == 0 || entrySize < needed || tableAt > file.size() ||
        (file.size() - tableAt) / entrySize < entries)
        return whole;
    constexpr std::uint32_t Loaded = 1;   // PT_LOAD
    constexpr std::uint32_t Writable = 2; // PF_W
    SearchPlan plan;
    plan.Headers = {{0, wide ? 64u : 52u},
                    {static_cast<std::size_t>(tableAt), std::size_t{entries} * entrySize}};
    std::vector<FileRange> ranges;
    for (std::size_t k = 0; k < entries; ++k) {
        std::size_t entry = static_cast<std::size_t>(tableAt) + k * entrySize;
        std::uint32_t type = ReadLittle<std::uint32_t>(file, entry);
        std::uint32_t flags = ReadLittle<std::uint32_t>(file, entry + (wide ? 4 : 24));
        std::uint64_t at = wide ? ReadLittle<std::uint64_t>(file, entry + 8)
                                : ReadLittle<std::uint32_t>(file, entry + 4);
        std::uint64_t size = wide ? ReadLittle<std::uint64_t>(file, entry + 32)
                                  : ReadLittle<std::uint32_t>(file, entry + 16);
        if (type != Loaded || !(flags & Writable) || at > file.size())
            continue;
        std::size_t inFile =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, file.size() - at));
        if (inFile > 0)
            ranges.push_back({static_cast<std::size_t>(at), inFile});
    }
    // Segments that overlap, or one listed twice, become one range, so that every byte is
    // searched once and a marker in both counts once. Segments that only touch stay apart.
    std::sort(ranges.begin(), ranges.end(), [](FileRange a, FileRange b) {
        return a.Offset != b.Offset ? a.Offset < b.Offset : a.Size > b.Size;
    });
    std::vector<FileRange> merged;
    for (FileRange range : ranges) {
        if (!merged.empty() && range.Offset < merged.back().Offset + merged.back().Size)
            merged.back().Size =
                std::max(merged.back().Size, range.Offset + range.Size - merged.back().Offset);
        else
            merged.push_back(range);
    }
    plan.Ranges = std::move(merged);
    return plan;
}

} // namespace

std::optional<ElfHeader> ReadElfHeader(std::string_view file) {
    constexpr std::size_t MachineAt = 18;
    if (file.size() < MachineAt + 2 ||
        !file.starts_with("\x7F"
                          "ELF") ||
        (file[4] != 1 && file[4] != 2) || (file[5] != 1 && file[5] != 2))
        return std::nullopt;
    ElfHeader header;
    header.Wide = file[4] == 2;
    header.BigEndian = file[5] == 2;
    std::uint16_t little = ReadLittle<std::uint16_t>(file, MachineAt);
    header.Machine =
        header.BigEndian ? static_cast<std::uint16_t>((little >> 8) | (little << 8)) : little;
    return header;
}

std::optional<std::uint16_t> ElfMachine(std::string_view file) {
    std::optional<ElfHeader> header = ReadElfHeader(file);
    if (!header || header->BigEndian)
        return std::nullopt;
    return header->Machine;
}

Architecture ReaderArchitecture(std::string_view file) {
    constexpr std::uint16_t X86_64Machine = 62;   // EM_X86_64
    constexpr std::uint16_t Aarch64Machine = 183; // EM_AARCH64
    std::optional<std::uint16_t> machine = ElfMachine(file);
    // Both are 64-bit programs; a 32-bit file of the same machine type is neither.
    if (!machine || file[4] != 2)
        return Architecture::Unknown;
    if (*machine == X86_64Machine)
        return Architecture::X86_64;
    if (*machine == Aarch64Machine)
        return Architecture::Aarch64;
    return Architecture::Unknown;
}

std::string_view ArchitectureName(Architecture architecture) {
    switch (architecture) {
    case Architecture::X86_64:
        return "x86_64";
    case Architecture::Aarch64:
        return "aarch64";
    case Architecture::Unknown:
        break;
    }
    return {};
}

std::optional<Architecture> ArchitectureNamed(std::string_view name) {
    if (name == "x86_64" || name == "amd64")
        return Architecture::X86_64;
    if (name == "aarch64" || name == "arm64")
        return Architecture::Aarch64;
    return std::nullopt;
}

Architecture OwnArchitecture() {
#if defined(__x86_64__)
    return Architecture::X86_64;
#elif defined(__aarch64__)
    return Architecture::Aarch64;
#else
    return Architecture::Unknown;
#endif
}

ImageSearch SearchImage(std::string_view reader) {
    ImageSearch search;
    std::string marker = Marker();
    std::size_t found = 0;
    std::size_t& offset = search.Offset;
    FileRange where{};
    SearchPlan plan = SearchRanges(reader);
    for (FileRange range : plan.Ranges) {
        std::string_view part = reader.substr(range.Offset, range.Size);
        // Each search goes on from one byte past the last find: together they pass over the
        // range once.
        std::size_t from = 0;
        for (std::size_t at = part.find(marker); at != std::string_view::npos;
             at = part.find(marker, from)) {
            search.BytesSearched += at + 1 - from;
            from = at + 1;
            // The document's own bytes, inside the image after the first marker, may hold
            // the marker's text; only a copy outside the image makes the place unclear.
            std::size_t start = range.Offset + at;
            if (found > 0 && start >= offset && start - offset < RawImageSize)
                continue;
            if (++found == 1) {
                offset = start + ImageMarkerSize;
                where = range;
            }
        }
        search.BytesSearched += part.size() - from;
    }
    if (found == 0) {
        search.Fault = "it holds no document image marker; is it a tome reader?";
        return search;
    }
    if (found > 1) {
        search.Fault = "it holds the document image marker " + std::to_string(found) +
                       " times, so the place of the image is not clear";
        return search;
    }
    std::size_t room = where.Offset + where.Size - offset;
    if (room < RawImageSize) {
        search.Fault = "the document image after the marker is cut short: " + std::to_string(room) +
                       " bytes of " + std::to_string(RawImageSize);
        return search;
    }
    // A new image there would change where the next search looks.
    for (FileRange header : plan.Headers)
        if (header.Offset < offset + RawImageSize && offset < header.Offset + header.Size) {
            search.Fault = "the document image overlaps the program's headers";
            return search;
        }
    return search;
}

std::optional<std::string> FindImage(std::string_view reader, std::size_t& offset) {
    ImageSearch search = SearchImage(reader);
    if (search.Fault)
        return search.Fault;
    offset = search.Offset;
    return std::nullopt;
}

bool HoldsImageMarker(std::string_view file) {
    return file.find(Marker()) != std::string_view::npos;
}

std::optional<std::string> WriteReader(std::string_view reader,
                                       const std::vector<std::uint8_t>& raw, std::string& output) {
    if (raw.size() != RawImageSize)
        return "the image has " + std::to_string(raw.size()) + " bytes, not " +
               std::to_string(RawImageSize);
    std::size_t offset = 0;
    if (auto fault = FindImage(reader, offset))
        return fault;
    output.assign(reader);
    std::memcpy(output.data() + offset, raw.data(), RawImageSize);
    return std::nullopt;
}

std::optional<std::string> ExtractImage(std::string_view reader, std::vector<std::uint8_t>& raw) {
    std::size_t offset = 0;
    if (auto fault = FindImage(reader, offset))
        return fault;
    const auto* start = reinterpret_cast<const std::uint8_t*>(reader.data()) + offset;
    raw.assign(start, start + RawImageSize);
    return std::nullopt;
}

} // namespace tome
