// Attaching a wide image to a reader file, and finding it again through the trailer.
#include "packing/wide_reader_file.h"

#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/reader_file.h"
#include "packing/source_reader.h"

#include <algorithm>
#include <array>

namespace tome {

namespace {

// Appends a wide image to an ELF64 reader program and finds, checks or removes it later. The
// result is laid out as program, zero padding, image, then a fixed-size trailer at the very end of
// the file that says where the image lies. Finding starts from that trailer: its own fields are
// checked first, then compared with the program's end worked out afresh from the ELF headers.
// Attaching and detaching both go through that search, so a damaged trailer stops either of them.
// Failures come back as text for the user, while a file with no trailer is an ordinary empty
// result.
constexpr std::size_t VersionAt = 8, SizeAt = 10, OffsetAt = 12, BytesAt = 20, EndAt = 28,
                      ReservedAt = 36, ChecksumAt = 40;
// The checksum is the trailer's last field, so a field added or widened without moving the offsets
// and the size together stops the build.
static_assert(ChecksumAt + 4 == WideTrailerSize);

// Builds the table for the reflected CRC-32 at compile time: entry n is the remainder of the byte
// n after eight shifts, so Crc32 can take a whole byte per step.
constexpr std::array<std::uint32_t, 256> CrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> Crc = CrcTable();

// Reads size bytes at at, lowest byte first: 34 12 gives 0x1234. The caller makes sure that the
// range lies inside bytes and that size is at most 8. The cast to an unsigned byte keeps values
// from 0x80 up from being sign-extended.
std::uint64_t Little(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t k = size; k-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + k]);
    return value;
}

// The inverse of Little. It overwrites in place, so bytes must already be long enough.
void PutLittle(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k)
        bytes[at + k] = static_cast<char>(static_cast<std::uint8_t>(value >> (8 * k)));
}

std::string Number(std::uint64_t n) {
    return GroupedNumber(static_cast<std::size_t>(n));
}

// The next multiple of step, or n itself when it is one already: with a step of 4096, 5000 gives
// 8192 and 8192 stays. step must not be 0.
std::uint64_t RoundUp(std::uint64_t n, std::uint64_t step) {
    return n / step * step + (n % step != 0 ? step : 0);
}

// A table of count entries of entrySize bytes (at least least) at offset, inside a file of
// size bytes: its end, or nothing when it does not fit.
std::optional<std::uint64_t> TableEnd(std::uint64_t offset, std::uint64_t count,
                                      std::uint64_t entrySize, std::uint64_t least,
                                      std::uint64_t size) {
    // An empty table covers nothing wherever its offset points, and 0 has no effect on the maximum
    // the caller takes.
    if (count == 0)
        return 0;
    // Dividing the room left avoids a product that could overflow. In a file of 200 bytes, two
    // entries of 56 at 64 fit, as 136 / 56 is 2, and end at 176. The first two tests must come
    // first: they rule out a zero divisor and a subtraction that wraps.
    if (entrySize < least || offset > size || (size - offset) / entrySize < count)
        return std::nullopt;
    return offset + count * entrySize;
}

// The two ends differ because a page can reach past the last byte that the headers cover.
struct ProgramLayout {
    std::uint64_t End = 0;           // past every byte a header covers
    std::uint64_t ExecutableEnd = 0; // past the last page of every executable segment
};

// Walks the program and section headers of a 64-bit little-endian ELF file. Returns nothing when a
// table, or the bytes an entry claims, would lie outside file, so on success End is at most
// file.size().
std::optional<ProgramLayout> Layout(std::string_view file) {
    constexpr std::size_t HeaderSize = 64, SegmentSize = 56, SectionSize = 64;
    // The size test guards the header reads below. The magic is split in two literals because the
    // E would otherwise be taken as another digit of the hex escape.
    if (file.size() < HeaderSize ||
        !file.starts_with("\x7F"
                          "ELF") ||
        file[4] != 2 || file[5] != 1)
        return std::nullopt;
    const std::uint64_t size = file.size();
    std::uint64_t segmentsAt = Little(file, 0x20, 8), sectionsAt = Little(file, 0x28, 8);
    std::uint64_t segmentSize = Little(file, 0x36, 2), segments = Little(file, 0x38, 2);
    std::uint64_t sectionSize = Little(file, 0x3A, 2), sections = Little(file, 0x3C, 2);
    // Counts too large for the header live in section 0 instead; no reader is built so, and
    // a table that is not where the header says would be cut off.
    if (segments == 0xFFFF || (sections == 0 && sectionsAt != 0))
        return std::nullopt;
    std::optional<std::uint64_t> segmentsEnd =
        TableEnd(segmentsAt, segments, segmentSize, SegmentSize, size);
    std::optional<std::uint64_t> sectionsEnd =
        TableEnd(sectionsAt, sections, sectionSize, SectionSize, size);
    if (!segmentsEnd || !sectionsEnd)
        return std::nullopt;
    ProgramLayout layout;
    layout.End = std::max({std::uint64_t{HeaderSize}, *segmentsEnd, *sectionsEnd});
    constexpr std::uint64_t Loaded = 1, Executable = 1, NoBits = 8;
    for (std::uint64_t k = 0; k < segments; ++k) {
        std::size_t entry = static_cast<std::size_t>(segmentsAt + k * segmentSize);
        std::uint64_t type = Little(file, entry, 4), flags = Little(file, entry + 4, 4);
        std::uint64_t at = Little(file, entry + 8, 8), bytes = Little(file, entry + 32, 8);
        // A segment without bytes in the file covers nothing, so its offset is not held against
        // it.
        if (bytes == 0)
            continue;
        if (at > size || bytes > size - at)
            return std::nullopt;
        layout.End = std::max(layout.End, at + bytes);
        // The system maps whole pages, so file bytes after an executable segment but in its last
        // page would be mapped executable too. Rounding up lets the image start beyond that page.
        if (type == Loaded && (flags & Executable))
            layout.ExecutableEnd =
                std::max(layout.ExecutableEnd, RoundUp(at + bytes, LargestPageSize));
    }
    // Sections count as well as segments, because symbol or debug data can lie past the last
    // segment and would be cut off otherwise.
    for (std::uint64_t k = 0; k < sections; ++k) {
        std::size_t entry = static_cast<std::size_t>(sectionsAt + k * sectionSize);
        std::uint64_t type = Little(file, entry + 4, 4);
        std::uint64_t at = Little(file, entry + 24, 8), bytes = Little(file, entry + 32, 8);
        // A NoBits section has a size but takes no room in the file; counting it could push End
        // past the real bytes.
        if (type == 0 || type == NoBits || bytes == 0)
            continue;
        if (at > size || bytes > size - at)
            return std::nullopt;
        layout.End = std::max(layout.End, at + bytes);
    }
    return layout;
}

WideTrailerRead Damaged(std::string what) {
    WideTrailerRead read;
    read.Fault = "its wide image's trailer " + std::move(what);
    return read;
}

WideImageFind FindFault(std::string what) {
    WideImageFind find;
    find.Fault = std::move(what);
    return find;
}

} // namespace

// The common CRC-32, with the register inverted at the start and at the end; the nine characters
// 123456789 give 0xCBF43926.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char byte : bytes)
        c = Crc[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// tail is the whole file or just its last bytes, while fileSize is the size of the whole, against
// which the offsets are checked. The result has three forms: neither member set when there is no
// trailer, Fault for a damaged one, Trailer for one that passed every test.
WideTrailerRead ReadWideTrailer(std::string_view tail, std::uint64_t fileSize) {
    if (fileSize < WideTrailerSize || tail.size() < WideTrailerSize)
        return {};
    tail = tail.substr(tail.size() - WideTrailerSize);
    if (!tail.starts_with(std::string_view(WideTrailerMagic, WideTrailerMagicSize)))
        return {};
    std::uint64_t version = Little(tail, VersionAt, 2);
    if (version == 0)
        return Damaged("is version 0");
    // Tested before the size and the checksum, so that a newer trailer laid out differently is
    // reported as newer and not as damaged.
    if (version > WideTrailerVersion)
        return Damaged("is version " + Number(version) + ", made by a newer tome-pack; this " +
                       "reader knows version " + Number(WideTrailerVersion));
    if (std::uint64_t size = Little(tail, SizeAt, 2); size != WideTrailerSize)
        return Damaged("claims " + Number(size) + " bytes, not " + Number(WideTrailerSize));
    std::uint32_t stored = static_cast<std::uint32_t>(Little(tail, ChecksumAt, 4));
    // The sum covers every byte before the checksum field, the magic and the reserved bytes
    // included.
    if (std::uint32_t sum = Crc32(tail.substr(0, ChecksumAt)); sum != stored)
        return Damaged("fails its checksum");
    if (Little(tail, ReservedAt, 4) != 0)
        return Damaged("has reserved bytes that are not zero");
    WideTrailer trailer;
    trailer.ImageOffset = Little(tail, OffsetAt, 8);
    trailer.ImageBytes = Little(tail, BytesAt, 8);
    trailer.ProgramEnd = Little(tail, EndAt, 8);
    const std::uint64_t trailerAt = fileSize - WideTrailerSize;
    if (trailer.ImageBytes == 0)
        return Damaged("claims an empty image");
    if (trailer.ImageBytes > MaxWideImageBytes)
        return Damaged("claims an image of " + Number(trailer.ImageBytes) + " bytes, more than " +
                       Number(MaxWideImageBytes));
    // The offset is tested first so that the subtraction after it cannot wrap.
    if (trailer.ImageOffset > trailerAt || trailer.ImageBytes > trailerAt - trailer.ImageOffset)
        return Damaged("points outside the file: an image of " + Number(trailer.ImageBytes) +
                       " bytes at " + Number(trailer.ImageOffset) +
                       ", where the trailer starts at " + Number(trailerAt));
    // The image must touch the trailer. With the trailer at 10000 and the image at 8192, 1808
    // bytes fit exactly and 1800 leave a gap of 8.
    if (std::uint64_t gap = trailerAt - trailer.ImageOffset - trailer.ImageBytes; gap != 0)
        return Damaged("leaves " + Number(gap) + (gap == 1 ? " byte" : " bytes") +
                       " between the image and itself");
    // The program may end before the image starts, as padding can lie between them.
    if (trailer.ProgramEnd == 0 || trailer.ProgramEnd > trailer.ImageOffset)
        return Damaged("says the program ends at " + Number(trailer.ProgramEnd) +
                       ", not before the image at " + Number(trailer.ImageOffset));
    WideTrailerRead read;
    read.Trailer = trailer;
    return read;
}

std::string WriteWideTrailer(const WideTrailer& trailer) {
    // Starting from zeros leaves the reserved bytes as ReadWideTrailer demands them.
    std::string bytes(WideTrailerSize, '\0');
    bytes.replace(0, WideTrailerMagicSize, WideTrailerMagic, WideTrailerMagicSize);
    PutLittle(bytes, VersionAt, WideTrailerVersion, 2);
    PutLittle(bytes, SizeAt, WideTrailerSize, 2);
    PutLittle(bytes, OffsetAt, trailer.ImageOffset, 8);
    PutLittle(bytes, BytesAt, trailer.ImageBytes, 8);
    PutLittle(bytes, EndAt, trailer.ProgramEnd, 8);
    // Must come last, since it sums the fields written above.
    PutLittle(bytes, ChecksumAt, Crc32(std::string_view(bytes).substr(0, ChecksumAt)), 4);
    return bytes;
}

std::optional<std::uint64_t> ElfProgramEnd(std::string_view file) {
    std::optional<ProgramLayout> layout = Layout(file);
    if (!layout)
        return std::nullopt;
    return layout->End;
}

WideImageFind FindWideImage(std::string_view file) {
    WideTrailerRead read = ReadWideTrailer(file, file.size());
    if (read.Fault)
        return FindFault(*read.Fault);
    if (!read.Trailer)
        return {};
    const WideTrailer& trailer = *read.Trailer;
    // The trailer is left out, so headers that reach into it count as pointing outside the
    // program.
    std::optional<std::uint64_t> end = ElfProgramEnd(file.substr(0, file.size() - WideTrailerSize));
    if (!end)
        return FindFault(
            "it ends in a wide image's trailer, but is no little-endian ELF64 program whose "
            "headers lie inside it");
    if (*end > trailer.ImageOffset)
        return FindFault("its wide image at " + Number(trailer.ImageOffset) +
                         " overlaps the ELF program, which ends at " + Number(*end));
    WideImageFind find;
    // An end that differs from the one noted in the trailer is passed on as a flag and not
    // refused, as long as the program still stops before the image.
    find.Place =
        WideImagePlace{static_cast<std::size_t>(trailer.ImageOffset),
                       static_cast<std::size_t>(trailer.ImageBytes), *end != trailer.ProgramEnd};
    return find;
}

// Returns the reason for a refusal, or nothing on success. output is touched only after every
// check has passed. reader and image must not view output's own storage, which is cleared before
// they are copied.
std::optional<std::string> AttachWideImage(std::string_view reader, std::string_view image,
                                           std::string& output) {
    if (ReaderArchitecture(reader) == Architecture::Unknown)
        return "it is no x86-64 or aarch64 program; is it a tome reader?";
    if (image.size() > MaxWideImageBytes)
        return "the wide image has " + Number(image.size()) + " bytes, more than " +
               Number(MaxWideImageBytes);
    if (!image.starts_with(std::string_view(WideMagic, WideMagicSize)))
        return std::string("the wide image does not begin with ") + WideMagic;
    // A reader that already carries an image is accepted: only its program part is copied, so the
    // old padding, image and trailer are replaced.
    WideImageFind carried = FindWideImage(reader);
    if (carried.Fault)
        return carried.Fault;
    std::optional<ProgramLayout> layout = Layout(reader);
    if (!layout)
        return "its ELF headers point past its end";
    // Unknown bytes after the program would be dropped without a word by the cut below, so they
    // are refused.
    if (!carried.Place && layout->End != reader.size())
        return "it holds " + Number(reader.size() - layout->End) +
               " bytes after its program that are no wide image";
    std::string_view program = reader.substr(0, static_cast<std::size_t>(layout->End));
    std::size_t at = 0;
    if (auto fault = FindImage(program, at))
        return fault;
    WideTrailer trailer;
    trailer.ProgramEnd = layout->End;
    // If the headers cover 5000 bytes and the last executable page ends at 8192, the image goes to
    // 8192 after 3192 zero bytes; if they cover 70000, it follows directly.
    trailer.ImageOffset = std::max(layout->End, layout->ExecutableEnd);
    trailer.ImageBytes = image.size();
    output.clear();
    output.reserve(static_cast<std::size_t>(trailer.ImageOffset) + image.size() + WideTrailerSize);
    output.append(program);
    output.resize(static_cast<std::size_t>(trailer.ImageOffset), '\0');
    output.append(image);
    output.append(WriteWideTrailer(trailer));
    return std::nullopt;
}

// Gives back the program without its padding and, when image is not null, a copy of the image.
// program must not own the bytes that reader views, as it is assigned before the image is copied.
std::optional<std::string> DetachWideImage(std::string_view reader, std::string& program,
                                           std::string* image) {
    WideImageFind find = FindWideImage(reader);
    if (find.Fault)
        return find.Fault;
    if (!find.Place)
        return "it carries no wide image";
    // The end is worked out from the headers and not taken from the trailer, so a program whose
    // end has changed is cut where it ends now. FindWideImage has already succeeded on the same
    // bytes, so end holds a value.
    std::optional<std::uint64_t> end =
        ElfProgramEnd(reader.substr(0, reader.size() - WideTrailerSize));
    program.assign(reader.substr(0, static_cast<std::size_t>(*end)));
    if (image)
        image->assign(reader.substr(find.Place->Offset, find.Place->Size));
    return std::nullopt;
}

// Sorts by cheap signs and validates nothing: a file that merely starts as ELF counts as a reader,
// and its faults show up when it is read.
ImageFileKind TellImageFile(std::string_view bytes) {
    if (bytes.starts_with(std::string_view(WideMagic, WideMagicSize)))
        return ImageFileKind::WideImage;
    // As the reader tells them: a raw classic image always holds a zero byte, text never.
    if (bytes.size() == RawImageSize && bytes.find('\0') != std::string_view::npos)
        return ImageFileKind::ClassicImage;
    if (bytes.starts_with("\x7F"
                          "ELF") ||
        HoldsImageMarker(bytes))
        return ImageFileKind::Reader;
    return ImageFileKind::Other;
}

} // namespace tome
