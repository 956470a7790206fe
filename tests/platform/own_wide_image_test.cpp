#include "platform/files/own_wide_image.h"

#include "packing/wide_reader_file.h"

#include "scratch.h"

#include <gtest/gtest.h>

namespace tome {
namespace {

using test::ReadWhole;
using test::ScratchFolder;
using test::WriteWhole;

// A program file made here: this test's own program with an image and its trailer after
// it, as AttachWideImage writes them (the test program holds no classic image, so the
// trailer is written directly). Nothing is run.
std::string WithImage(const std::string& program, const std::string& image) {
    std::uint64_t end = ElfProgramEnd(program).value_or(0);
    EXPECT_EQ(end, program.size());
    return program + image + WriteWideTrailer({program.size(), image.size(), end});
}

TEST(OwnWideImage, ReadsTheImageAfterAProgram) {
    ScratchFolder scratch;
    const std::string program = ReadWhole("/proc/self/exe");
    ASSERT_FALSE(program.empty());
    const std::string image = std::string("TOMEWIDE") + std::string(5000, 'w') + "end";
    WriteWhole(scratch.Path("packed"), WithImage(program, image), 0755);

    CarriedWideImage carried = ReadCarriedWideImage(scratch.Path("packed"));
    ASSERT_EQ(carried.Status, CarriedWide::Found) << carried.Fault;
    EXPECT_EQ(std::string(carried.Bytes.begin(), carried.Bytes.end()), image);
    // FindWideImage, on the whole file in memory, sees the same place.
    WideImageFind find = FindWideImage(ReadWhole(scratch.Path("packed")));
    ASSERT_TRUE(find.Place);
    EXPECT_EQ(find.Place->Offset, program.size());
    EXPECT_EQ(find.Place->Size, image.size());
}

// A classic reader (no trailer), short files and a damaged trailer; the running test program
// carries no image.
TEST(OwnWideImage, NoneOrAFault) {
    ScratchFolder scratch;
    const std::string program = ReadWhole("/proc/self/exe");
    std::string badChecksum = WithImage(program, "TOMEWIDE image");
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    std::string pastTheFile = program + WriteWideTrailer({program.size(), 1000, program.size()});
    struct Case {
        std::string Name;
        std::string File; // none: no file by that name
        bool Written;
        CarriedWide Status;
        std::string Fault; // empty for none
    };
    const std::vector<Case> cases = {
        {"a program alone", program, true, CarriedWide::None, ""},
        {"an empty file", "", true, CarriedWide::None, ""},
        {"a file shorter than a trailer", "TOMETAIL", true, CarriedWide::None, ""},
        {"a wrong checksum", badChecksum, true, CarriedWide::Damaged, "trailer fails its checksum"},
        {"an image past the file", pastTheFile, true, CarriedWide::Damaged,
         "points outside the file"},
        {"no such file", "", false, CarriedWide::Unreadable,
         "cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string path = scratch.Path(c.Written ? "file" : "missing");
        if (c.Written)
            WriteWhole(path, c.File);
        CarriedWideImage carried = ReadCarriedWideImage(path);
        EXPECT_EQ(carried.Status, c.Status) << c.Name;
        EXPECT_TRUE(carried.Bytes.empty()) << c.Name;
        EXPECT_EQ(carried.Fault.empty(), c.Fault.empty()) << c.Name << ": " << carried.Fault;
        EXPECT_NE(carried.Fault.find(c.Fault), std::string::npos)
            << c.Name << ": " << carried.Fault;
    }
    CarriedWideImage folder = ReadCarriedWideImage(scratch.Root);
    EXPECT_EQ(folder.Status, CarriedWide::Unreadable);
    EXPECT_EQ(folder.Fault, "it is no ordinary file");
    CarriedWideImage own = ReadOwnWideImage();
    EXPECT_EQ(own.Status, CarriedWide::None) << own.Fault;
}

} // namespace
} // namespace tome
