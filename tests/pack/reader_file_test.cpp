#include "packing/reader_file.h"

#include "document/document_image.h"
#include "fixture/elf_builder.h"

#include <gtest/gtest.h>

#include <limits>

namespace tome {
namespace {

using test::ElfHeadersSize;
using test::ElfSegment;
using test::ElfWithSegments;

constexpr std::uint64_t Huge = std::numeric_limits<std::uint64_t>::max();

std::string Marker() {
    return {ImageMarker, ImageMarkerSize};
}

// An image's worth of bytes that hold no part of the marker.
std::string Image() {
    return std::string(RawImageSize, 'i');
}

void Put(std::string& file, std::size_t at, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        file[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
}

// Each of n writable segments covers the whole file, half of them from its start and half
// from a byte further on each; the search still passes over each byte once and counts the
// marker once.
TEST(ReaderFile, OverlappingSegmentsAreSearchedOnce) {
    std::size_t searched[2] = {};
    for (std::size_t round = 0; round < 2; ++round) {
        std::size_t n = std::size_t{1000} << round;
        std::vector<ElfSegment> segments;
        for (std::size_t k = 0; k < n; ++k)
            segments.push_back({k % 2 == 0 ? 0 : k, Huge});
        std::string file = ElfWithSegments(segments, "data" + Marker() + Image() + "end");
        ImageSearch search = SearchImage(file);
        ASSERT_FALSE(search.Fault) << n << ": " << *search.Fault;
        EXPECT_EQ(search.Offset, ElfHeadersSize(n) + 4 + ImageMarkerSize) << n;
        EXPECT_LE(search.BytesSearched, file.size()) << n;
        searched[round] = search.BytesSearched;
    }
    // Twice the headers, and so a little more file: no more than twice the work.
    EXPECT_LE(searched[1], 2 * searched[0]);
}

// Which bytes are searched, by the layout of the writable segments; the marker stands at the
// start of the body. Layouts an honest linker writes keep their old answers.
TEST(ReaderFile, SegmentLayouts) {
    const std::size_t body = ElfHeadersSize(2);
    const std::string segment = "data" + Marker() + Image();
    const std::size_t length = segment.size();
    struct Case {
        std::string Name;
        std::vector<ElfSegment> Segments;
        std::string Fault; // empty when the image is found
    };
    const std::vector<Case> cases = {
        {"one segment listed twice", {{body, length}, {body, length}}, ""},
        {"two segments that overlap on the marker", {{body, 10}, {body + 2, length - 2}}, ""},
        {"an image running on into an overlapping segment",
         {{body, 100}, {body + 50, length - 50}},
         ""},
        {"out of order, overlapping by a byte", {{body + 100, length - 100}, {body, 101}}, ""},
        {"an image running over into a segment that only touches",
         {{body, 100}, {body + 100, length - 100}},
         "cut short: " + std::to_string(96 - ImageMarkerSize) + " bytes of 102418"},
        {"a read-only segment holds the marker",
         {{body, length, 1, 4}, {body + length, 4}},
         "no document image marker"},
        {"no loaded segment holds it", {{body, length, 2}, {0, 16}}, "no document image marker"},
    };
    for (const Case& c : cases) {
        std::string file = ElfWithSegments(c.Segments, segment + "debug " + Marker());
        ImageSearch search = SearchImage(file);
        if (c.Fault.empty()) {
            EXPECT_FALSE(search.Fault) << c.Name << ": " << *search.Fault;
            EXPECT_EQ(search.Offset, body + 4 + ImageMarkerSize) << c.Name;
        } else {
            ASSERT_TRUE(search.Fault) << c.Name;
            EXPECT_NE(search.Fault->find(c.Fault), std::string::npos)
                << c.Name << ": " << *search.Fault;
        }
        EXPECT_LE(search.BytesSearched, file.size()) << c.Name;
    }
}

// Headers that claim sizes and offsets far past the file, or tables that would wrap around:
// the search stays inside the file and reads each byte at most once.
TEST(ReaderFile, HeadersClaimingHugeSizesStayInsideTheFile) {
    const std::size_t body = ElfHeadersSize(2);
    const std::string contents = "data" + Marker() + Image() + "end";
    struct Case {
        std::string Name;
        std::vector<ElfSegment> Segments;
        std::size_t PatchAt; // a header field set to Patch, of PatchBytes bytes; 0 for none
        std::uint64_t Patch;
        int PatchBytes;
    };
    const std::vector<Case> cases = {
        {"a segment of 2^64 - 1 bytes", {{body, Huge}, {body, 4}}, 0, 0, 0},
        {"a segment at 2^64 - 1", {{Huge, Huge}, {body, Huge}}, 0, 0, 0},
        {"a segment just past the end", {{body + contents.size(), Huge}, {body, Huge}}, 0, 0, 0},
        {"program headers at 2^64 - 1", {{body, 4}, {body, 4}}, 0x20, Huge, 8},
        {"program headers at 2^63", {{body, 4}, {body, 4}}, 0x20, Huge / 2 + 1, 8},
        {"65,535 program headers", {{body, 4}, {body, 4}}, 0x38, 0xFFFF, 2},
        {"program headers of 65,535 bytes", {{body, 4}, {body, 4}}, 0x36, 0xFFFF, 2},
    };
    for (const Case& c : cases) {
        std::string file = ElfWithSegments(c.Segments, contents);
        if (c.PatchBytes > 0)
            Put(file, c.PatchAt, c.Patch, c.PatchBytes);
        ImageSearch search = SearchImage(file);
        ASSERT_FALSE(search.Fault) << c.Name << ": " << *search.Fault;
        EXPECT_EQ(search.Offset, body + 4 + ImageMarkerSize) << c.Name;
        EXPECT_LE(search.BytesSearched, file.size()) << c.Name;
        std::vector<std::uint8_t> raw;
        ASSERT_FALSE(ExtractImage(file, raw)) << c.Name;
        EXPECT_EQ(raw.size(), RawImageSize) << c.Name;
    }
}

// The header of an ELF program of either byte order; only a little-endian one has a machine
// type a reader is built for.
TEST(ReaderFile, ElfHeaderByteOrder) {
    std::string little = ElfWithSegments({{ElfHeadersSize(1), 4}}, "data", 183);
    std::string big = little;
    big[5] = 2;
    Put(big, 18, 22 << 8, 2);
    std::string unknownOrder = little;
    unknownOrder[5] = 3;

    std::optional<ElfHeader> header = ReadElfHeader(little);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->Wide);
    EXPECT_FALSE(header->BigEndian);
    EXPECT_EQ(header->Machine, 183);
    EXPECT_EQ(ElfMachine(little), 183);
    EXPECT_EQ(ReaderArchitecture(little), Architecture::Aarch64);

    header = ReadElfHeader(big);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->BigEndian);
    EXPECT_EQ(header->Machine, 22);
    EXPECT_FALSE(ElfMachine(big));
    EXPECT_EQ(ReaderArchitecture(big), Architecture::Unknown);

    EXPECT_FALSE(ReadElfHeader(unknownOrder));
}

} // namespace
} // namespace tome
