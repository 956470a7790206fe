#include "packing/wide_reader_file.h"

#include "document/document_image.h"
#include "document/wide_image.h"
#include "packing/reader_file.h"
#include "packing/wide_image_writer.h"

#include "fixture/elf_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {
namespace {

using test::ElfHeadersSize;
using test::ElfSegment;
using test::ElfWithSegments;

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string WideImageOf(std::vector<std::string> lines) {
    WideDocument document;
    document.Title = "Тест";
    document.Lines = std::move(lines);
    WrittenWideImage written;
    std::optional<Diagnostic> error = WriteWideImage(document, {}, written);
    EXPECT_FALSE(error) << error->Message;
    return Bytes(written.Bytes);
}

std::string SmallImage() {
    return WideImageOf({"Привет, мир", "λόγος", "中文"});
}

// A little reader: 100 bytes of code, then a writable segment holding the marker and a
// classic image's bytes; the first segment (of flags firstFlags) covers both. Nothing follows
// the program.
std::string SmallReader(std::uint32_t firstFlags = 4, std::uint16_t machine = 62) {
    const std::size_t body = ElfHeadersSize(2);
    const std::string code(100, 'c');
    const std::string data =
        std::string(ImageMarker, ImageMarkerSize) + std::string(RawImageSize, 'i');
    return ElfWithSegments(
        {{body, code.size() + data.size(), 1, firstFlags}, {body + code.size(), data.size()}},
        code + data, machine);
}

void Put(std::string& file, std::size_t at, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        file[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
}

std::string MustAttach(std::string_view reader, std::string_view image) {
    std::string output;
    std::optional<std::string> fault = AttachWideImage(reader, image, output);
    EXPECT_FALSE(fault) << *fault;
    return output;
}

bool Contains(const std::optional<std::string>& text, std::string_view part) {
    return text && text->find(part) != std::string::npos;
}

TEST(WideReaderFile, Crc32OfTheCheckString) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The readers this build made: the x86-64 one always, the aarch64 one where it is built.
struct BuiltReader {
    std::string Name;
    std::string Path;
    Architecture Arch;
    std::string Runner; // what runs it here: nothing, or the emulator
};

std::vector<BuiltReader> BuiltReaders() {
    std::vector<BuiltReader> readers;
#ifdef TOME_BINARY_DIR
    readers.push_back({"x86_64", TOME_BINARY_DIR "/tome", OwnArchitecture(), ""});
    if (access(TOME_BINARY_DIR "/tome-aarch64", R_OK) == 0)
        readers.push_back({"aarch64", TOME_BINARY_DIR "/tome-aarch64", Architecture::Aarch64,
                           access("/usr/bin/qemu-aarch64-static", X_OK) == 0
                               ? "/usr/bin/qemu-aarch64-static"
                               : "-"});
#endif
    return readers;
}

// On each real reader: a classic reader carries no wide image; one attached is found whole,
// past the program and every executable page, with the classic image untouched; attaching
// again replaces it; detaching gives back the reader as built.
TEST(WideReaderFile, RoundTripOnTheBuiltReaders) {
    std::vector<BuiltReader> readers = BuiltReaders();
    if (readers.empty())
        GTEST_SKIP() << "no reader in this build";
    for (const BuiltReader& built : readers) {
        SCOPED_TRACE(built.Name);
        std::string reader = ReadFile(built.Path);
        ASSERT_FALSE(reader.empty());
        EXPECT_EQ(ReaderArchitecture(reader), built.Arch);
        EXPECT_EQ(TellImageFile(reader), ImageFileKind::Reader);
        WideImageFind classic = FindWideImage(reader);
        EXPECT_FALSE(classic.Place);
        EXPECT_FALSE(classic.Fault);
        std::optional<std::uint64_t> end = ElfProgramEnd(reader);
        ASSERT_TRUE(end);
        EXPECT_EQ(*end, reader.size()); // nothing follows a program as built

        std::string image = SmallImage();
        std::string packed = MustAttach(reader, image);
        WideImageFind find = FindWideImage(packed);
        ASSERT_TRUE(find.Place) << *find.Fault;
        EXPECT_FALSE(find.Place->Altered);
        // Its last executable page ends before its section headers do: no gap.
        EXPECT_EQ(find.Place->Offset, reader.size());
        EXPECT_EQ(packed.substr(find.Place->Offset, find.Place->Size), image);
        EXPECT_EQ(packed.size(), find.Place->Offset + image.size() + WideTrailerSize);
        EXPECT_EQ(packed.substr(0, reader.size()), reader);
        EXPECT_EQ(ElfProgramEnd(packed.substr(0, packed.size() - WideTrailerSize)), end);
        std::vector<std::uint8_t> before, after;
        ASSERT_FALSE(ExtractImage(reader, before));
        ASSERT_FALSE(ExtractImage(packed, after));
        EXPECT_EQ(before, after);
        WideImageRead read = ReadWideImage(
            std::span(reinterpret_cast<const std::uint8_t*>(packed.data()) + find.Place->Offset,
                      find.Place->Size));
        EXPECT_TRUE(read.Image) << read.Problem.What;

        std::string other = WideImageOf({"another", "document", "of three lines"});
        std::string repacked = MustAttach(packed, other);
        find = FindWideImage(repacked);
        ASSERT_TRUE(find.Place) << *find.Fault;
        EXPECT_EQ(repacked.substr(find.Place->Offset, find.Place->Size), other);
        EXPECT_EQ(repacked.size(), packed.size() - image.size() + other.size());

        std::string program, detached;
        ASSERT_FALSE(DetachWideImage(repacked, program, &detached));
        EXPECT_EQ(program, reader);
        EXPECT_EQ(detached, other);
    }
}

// The real loader takes a reader with an image attached: the copy runs and says its version.
TEST(WideReaderFile, AttachedReaderStillRuns) {
    std::vector<BuiltReader> readers = BuiltReaders();
    if (readers.empty())
        GTEST_SKIP() << "no reader in this build";
    char folder[] = "/tmp/tome-wide-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    for (const BuiltReader& built : readers) {
        SCOPED_TRACE(built.Name);
        if (built.Runner == "-")
            continue; // no emulator here
        std::string path = std::string(folder) + "/" + built.Name;
        std::ofstream(path, std::ios::binary) << MustAttach(ReadFile(built.Path), SmallImage());
        chmod(path.c_str(), 0755);
        std::string command = built.Runner + " " + path + " --version 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string output;
        char buffer[256];
        while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        int status = pclose(pipe);
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(output.starts_with("tome ")) << output;
        unlink(path.c_str());
    }
    rmdir(folder);
}

// The real strip writes the program without what follows it: the wide image goes with the
// trailer, and what is left is the reader as built, a classic reader again.
TEST(WideReaderFile, RealStripDropsTheImage) {
    std::vector<BuiltReader> readers = BuiltReaders();
    if (readers.empty() || access("/usr/bin/strip", X_OK) != 0)
        GTEST_SKIP() << "no reader in this build, or no strip";
    char folder[] = "/tmp/tome-wide-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string path = std::string(folder) + "/stripped";
    const std::string reader = ReadFile(readers[0].Path);
    std::ofstream(path, std::ios::binary) << MustAttach(reader, SmallImage());
    ASSERT_EQ(std::system(("/usr/bin/strip " + path).c_str()), 0);
    std::string stripped = ReadFile(path);
    WideImageFind find = FindWideImage(stripped);
    EXPECT_FALSE(find.Place);
    EXPECT_FALSE(find.Fault) << *find.Fault;
    EXPECT_EQ(ElfProgramEnd(stripped), stripped.size());
    unlink(path.c_str());
    rmdir(folder);
}

// The first bytes of an image start past the last page (as large as aarch64's) of every
// executable segment, with zeros between; a program whose executable pages end before its
// end needs no gap.
TEST(WideReaderFile, ImageStartsPastEveryExecutablePage) {
    const std::string image = SmallImage();
    for (std::uint32_t flags : {4u, 5u}) {
        SCOPED_TRACE(flags);
        std::string reader = SmallReader(flags);
        std::string packed = MustAttach(reader, image);
        WideImageFind find = FindWideImage(packed);
        ASSERT_TRUE(find.Place) << *find.Fault;
        std::size_t expected = flags == 5 ? LargestPageSize * 2 : reader.size();
        ASSERT_GT(LargestPageSize * 2, reader.size());
        ASSERT_LT(LargestPageSize, reader.size());
        EXPECT_EQ(find.Place->Offset, expected);
        EXPECT_EQ(packed.substr(reader.size(), expected - reader.size()),
                  std::string(expected - reader.size(), '\0'));
        std::string program;
        ASSERT_FALSE(DetachWideImage(packed, program));
        EXPECT_EQ(program, reader);
    }
}

// A trailer patched field by field (its checksum made again unless the case is the
// checksum's), and what FindWideImage says of it.
TEST(WideReaderFile, DamagedTrailers) {
    const std::string reader = SmallReader();
    const std::string image = SmallImage();
    const std::string packed = MustAttach(reader, image);
    const std::size_t trailerAt = packed.size() - WideTrailerSize;
    const std::size_t imageAt = reader.size();
    struct Case {
        std::string Name;
        std::size_t At; // from the trailer's start
        std::uint64_t Value;
        int Size;
        std::string Fault;
        bool KeepChecksum = false;
    };
    const std::vector<Case> cases = {
        {"version 0", 8, 0, 2, "trailer is version 0"},
        {"version 2", 8, 2, 2,
         "trailer is version 2, made by a newer tome-pack; this reader knows version 1"},
        {"a trailer of 40 bytes", 10, 40, 2, "trailer claims 40 bytes, not 44"},
        {"a wrong checksum", 40, 0x12345678, 4, "trailer fails its checksum", true},
        {"a byte of the offset changed", 12, imageAt + 1, 8, "fails its checksum", true},
        {"reserved bytes set", 36, 1, 4, "reserved bytes that are not zero"},
        {"an empty image", 20, 0, 8, "claims an empty image"},
        {"an image over the bound", 20, MaxWideImageBytes + 1, 8,
         "an image of 134,217,729 bytes, more than 134,217,728"},
        {"an image past the trailer", 20, image.size() + 1, 8, "points outside the file"},
        {"a gap before the trailer", 20, image.size() - 1, 8,
         "leaves 1 byte between the image and itself"},
        {"an offset past the file", 12, std::uint64_t{1} << 40, 8, "points outside the file"},
        {"an offset of 2^64 - 1", 12, ~std::uint64_t{0}, 8, "points outside the file"},
        {"a program ending after the image starts", 28, imageAt + 1, 8,
         "says the program ends at " + GroupedNumber(imageAt + 1)},
        {"a program ending at 0", 28, 0, 8, "says the program ends at 0"},
    };
    for (const Case& c : cases) {
        std::string file = packed;
        Put(file, trailerAt + c.At, c.Value, c.Size);
        if (!c.KeepChecksum)
            Put(file, trailerAt + 40,
                Crc32(std::string_view(file).substr(trailerAt, WideTrailerSize - 4)), 4);
        WideImageFind find = FindWideImage(file);
        EXPECT_FALSE(find.Place) << c.Name;
        EXPECT_TRUE(Contains(find.Fault, c.Fault))
            << c.Name << ": " << find.Fault.value_or("no fault");
        std::string output;
        EXPECT_TRUE(Contains(AttachWideImage(file, image, output), c.Fault)) << c.Name;
        EXPECT_TRUE(Contains(DetachWideImage(file, output), c.Fault)) << c.Name;
    }
}

// Trailers that are whole in themselves but do not fit the program before them.
TEST(WideReaderFile, TrailersThatDoNotFitTheProgram) {
    const std::string reader = SmallReader();
    const std::string image = SmallImage();
    auto withTrailer = [](std::string front, std::uint64_t offset, std::uint64_t programEnd) {
        WideTrailer trailer{offset, front.size() - offset, programEnd};
        return front + WriteWideTrailer(trailer);
    };
    struct Case {
        std::string Name;
        std::string File;
        std::string Fault;
    };
    const std::vector<Case> cases = {
        {"an image overlapping the program", withTrailer(reader + image, 200, 100),
         "wide image at 200 overlaps the ELF program, which ends at " +
             GroupedNumber(reader.size())},
        {"a trailer on a file that is no program", withTrailer("plain text\n" + image, 11, 11),
         "ELF64 program whose headers lie inside it"},
        {"headers pointing into the trailer",
         [&] {
             std::string file = withTrailer(reader + image, reader.size(), reader.size());
             Put(file, 0x28, file.size() - 10, 8); // section headers at the trailer's end
             Put(file, 0x3A, 64, 2);
             Put(file, 0x3C, 1, 2);
             return file;
         }(),
         "ELF64 program whose headers lie inside it"},
    };
    for (const Case& c : cases) {
        WideImageFind find = FindWideImage(c.File);
        EXPECT_FALSE(find.Place) << c.Name;
        EXPECT_TRUE(Contains(find.Fault, c.Fault))
            << c.Name << ": " << find.Fault.value_or("no fault");
    }
}

// strip rewrites a program without what follows it, so a stripped reader carries no image;
// a change that keeps the image but moves the program's end is told as an alteration, and
// packing again replaces the image.
TEST(WideReaderFile, StrippedOrAlteredAfterPacking) {
    const std::string reader = SmallReader();
    const std::string image = SmallImage();
    std::string packed = MustAttach(reader, image);

    std::string stripped = packed.substr(0, static_cast<std::size_t>(*ElfProgramEnd(packed)));
    EXPECT_EQ(stripped, reader);
    WideImageFind find = FindWideImage(stripped);
    EXPECT_FALSE(find.Place);
    EXPECT_FALSE(find.Fault);

    // A section header table written at the program's end (as a tool that adds sections
    // does), the image and trailer kept behind it.
    std::string grown = reader + std::string(64, '\0') + image;
    Put(grown, 0x28, reader.size(), 8);
    Put(grown, 0x3A, 64, 2);
    Put(grown, 0x3C, 1, 2);
    grown += WriteWideTrailer({reader.size() + 64, image.size(), reader.size()});
    // The section headers of the program dropped, the rest kept where it was.
    std::string shrunk = packed;
    Put(shrunk, 0x38, 1, 2);      // the classic image's segment no longer listed
    Put(shrunk, 64 + 32, 100, 8); // and the first cut to the code
    for (const std::string* file : {&grown, &shrunk}) {
        find = FindWideImage(*file);
        ASSERT_TRUE(find.Place) << *find.Fault;
        EXPECT_TRUE(find.Place->Altered);
        EXPECT_EQ(file->substr(find.Place->Offset, find.Place->Size), image);
    }
    std::string repacked;
    ASSERT_FALSE(AttachWideImage(grown, image, repacked));
    find = FindWideImage(repacked);
    ASSERT_TRUE(find.Place);
    EXPECT_FALSE(find.Place->Altered);
    EXPECT_EQ(repacked.substr(0, reader.size() + 64), grown.substr(0, reader.size() + 64));
}

// What attaching refuses.
TEST(WideReaderFile, AttachRefusals) {
    const std::string reader = SmallReader();
    const std::string image = SmallImage();
    struct Case {
        std::string Name;
        std::string Reader;
        std::string Image;
        std::string Fault;
    };
    std::string noMarker = ElfWithSegments({{ElfHeadersSize(1), 4}}, "data");
    const std::vector<Case> cases = {
        {"a text", "just some text\n", image, "no x86-64 or aarch64 program"},
        {"a 32-bit Arm program", SmallReader(4, test::Arm32Machine), image,
         "no x86-64 or aarch64 program"},
        {"a program without a classic image", noMarker, image, "no document image marker"},
        {"bytes after the program", reader + "signature", image,
         "holds 9 bytes after its program that are no wide image"},
        {"an image without its magic", reader, "TOMEWIDX" + image.substr(8),
         "does not begin with TOMEWIDE"},
        {"a classic image", reader, std::string(RawImageSize, '\0'),
         "does not begin with TOMEWIDE"},
        {"an image over the bound", reader, image + std::string(MaxWideImageBytes, '\0'),
         "more than 134,217,728"},
    };
    for (const Case& c : cases) {
        std::string output = "untouched";
        EXPECT_TRUE(Contains(AttachWideImage(c.Reader, c.Image, output), c.Fault)) << c.Name;
    }
    std::string program;
    EXPECT_TRUE(Contains(DetachWideImage(reader, program), "carries no wide image"));
    // The aarch64 program takes an image as the x86-64 one does.
    std::string arm = MustAttach(SmallReader(4, test::Aarch64Machine), image);
    EXPECT_TRUE(FindWideImage(arm).Place);
}

// Short files and files that merely end in the trailer's magic.
TEST(WideReaderFile, FilesWithoutATrailer) {
    const std::string magic(WideTrailerMagic, WideTrailerMagicSize);
    for (const std::string& file : {std::string(), magic, std::string(WideTrailerSize - 1, 'x'),
                                    std::string(100, 'x') + magic, SmallReader()}) {
        WideImageFind find = FindWideImage(file);
        EXPECT_FALSE(find.Place) << file.size();
        EXPECT_FALSE(find.Fault) << file.size();
    }
    // The magic where the trailer starts makes it a trailer, damaged when nothing else fits.
    EXPECT_TRUE(FindWideImage(magic + std::string(WideTrailerSize - magic.size(), '\0')).Fault);
}

TEST(WideReaderFile, TellsRawImagesAndReaders) {
    const std::string wide = SmallImage();
    std::string wideOfClassicSize = wide + std::string(RawImageSize - wide.size(), '\0');
    std::string marker(ImageMarker, ImageMarkerSize);
    struct Case {
        std::string Name;
        std::string Bytes;
        ImageFileKind Kind;
    };
    const std::vector<Case> cases = {
        {"a wide image", wide, ImageFileKind::WideImage},
        {"a wide image of a classic image's size", wideOfClassicSize, ImageFileKind::WideImage},
        {"a classic image", std::string(RawImageSize, '\0'), ImageFileKind::ClassicImage},
        {"a text of a classic image's size", std::string(RawImageSize, 't'), ImageFileKind::Other},
        {"a reader", SmallReader(), ImageFileKind::Reader},
        {"a reader with a wide image", MustAttach(SmallReader(), wide), ImageFileKind::Reader},
        {"a file holding the marker", "text " + marker, ImageFileKind::Reader},
        {"a source", "Some text\n", ImageFileKind::Other},
        {"nothing", "", ImageFileKind::Other},
        {"the wide magic cut short", "TOMEWID", ImageFileKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TellImageFile(c.Bytes), c.Kind) << c.Name;
}

} // namespace
} // namespace tome
