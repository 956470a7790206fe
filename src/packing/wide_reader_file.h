// The wide image carried by a reader file: after the end of the ELF program, found through a
// small trailer at the file's very end (docs/WIDE-IMAGE.md, "In a reader file").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

// The trailer, the file's last WideTrailerSize bytes:
//   0  8  magic, the ASCII bytes TOMETAIL
//   8  2  version, 1
//  10  2  the trailer's size, 44
//  12  8  ImageOffset, where the wide image starts
//  20  8  ImageBytes, its size; the image ends where the trailer starts
//  28  8  ProgramEnd, the end of the ELF program when the image was attached
//  36  4  reserved, 0
//  40  4  the CRC-32 of the trailer's first 40 bytes
constexpr std::size_t WideTrailerSize = 44;
constexpr std::size_t WideTrailerMagicSize = 8;
constexpr char WideTrailerMagic[WideTrailerMagicSize + 1] = "TOMETAIL";
constexpr std::uint16_t WideTrailerVersion = 1;

// The largest page a Linux kernel maps a program with (aarch64's 64 KiB): an image starts
// past the last page of every executable segment, so no part of it is ever mapped executable.
constexpr std::size_t LargestPageSize = 64u << 10;

// The CRC-32 (IEEE 802.3, as zlib computes it) of bytes.
std::uint32_t Crc32(std::string_view bytes);

// What a trailer says.
struct WideTrailer {
    std::uint64_t ImageOffset = 0;
    std::uint64_t ImageBytes = 0;
    std::uint64_t ProgramEnd = 0;
};

// The trailer of a file of fileSize bytes whose last bytes are tail (its last WideTrailerSize
// bytes, or the whole file when it is shorter): none when tail does not end in a trailer's
// magic where a trailer stands, a fault ("damaged") when the trailer is wrong in itself or
// points outside the file, else what it says. Needs nothing of the file but these bytes.
struct WideTrailerRead {
    std::optional<WideTrailer> Trailer;
    std::optional<std::string> Fault;
};
WideTrailerRead ReadWideTrailer(std::string_view tail, std::uint64_t fileSize);

// The trailer's bytes for trailer.
std::string WriteWideTrailer(const WideTrailer& trailer);

// The end of the ELF program in file: one past the last byte that its header, its program
// and section header tables, a segment or a section (but one that takes no room in the file)
// covers. Nothing for a file that is no little-endian ELF64 program or whose headers point
// past its end.
std::optional<std::uint64_t> ElfProgramEnd(std::string_view file);

// Where a reader's wide image is.
struct WideImagePlace {
    std::size_t Offset = 0;
    std::size_t Size = 0;
    // The program before the image is not the one it was attached to (its end moved): the
    // reader was stripped or otherwise changed after packing. The image itself is intact.
    bool Altered = false;
};

// The wide image of a reader file: none when the file ends in no trailer (a classic reader,
// or one stripped after packing, which loses the image with the trailer), a fault when the
// trailer is damaged or its image overlaps the ELF program or lies outside the file.
struct WideImageFind {
    std::optional<WideImagePlace> Place;
    std::optional<std::string> Fault;
};
WideImageFind FindWideImage(std::string_view file);

// A copy of reader with image attached after its program (in place of the wide image it
// carries already, if any): the program's bytes, zeros up to the first byte past every
// executable page, the image and the trailer. The classic image inside the program stays as
// it is. Fails for a file that is no reader (no x86-64 or aarch64 ELF64 program holding a
// classic image), one with other bytes after its program or a damaged trailer, and an image
// over MaxWideImageBytes or without the wide image's magic.
std::optional<std::string> AttachWideImage(std::string_view reader, std::string_view image,
                                           std::string& output);

// A copy of reader without its wide image and trailer (the program alone, as before the
// image was attached); the image is given too when wanted. Fails as FindWideImage does, and
// for a reader that carries no wide image.
std::optional<std::string> DetachWideImage(std::string_view reader, std::string& program,
                                           std::string* image = nullptr);

// What a file handed to tome-pack or the reader holds, by its first bytes and size: a raw
// wide image (its magic, TOMEWIDE, whatever its size), a raw classic image (102,418 bytes that
// are no text), a reader (an ELF program, or a file holding the classic image marker), or
// something else (a source, or no document).
enum class ImageFileKind { WideImage, ClassicImage, Reader, Other };
ImageFileKind TellImageFile(std::string_view bytes);

} // namespace tome
