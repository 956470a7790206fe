#include "platform/files/own_program.h"

#include "packing/wide_reader_file.h"

#include "scratch.h"

#include <gtest/gtest.h>

namespace tome {
namespace {

using test::ReadWhole;
using test::ScratchFolder;
using test::WriteWhole;

// The headers in memory say where the running program's file ends, as its bytes on disk
// read by the packer do; the test program holds nothing past it.
TEST(OwnProgram, EndsWhereItsFileSaysItDoes) {
    const std::string program = ReadWhole("/proc/self/exe");
    std::optional<std::uint64_t> end = OwnProgramEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(end, ElfProgramEnd(program));
    EXPECT_EQ(*end, program.size());
    EXPECT_FALSE(FileGoesPast("/proc/self/exe", end));
}

// A file longer than the program may carry an image; one of its length or shorter does not;
// what cannot be told is looked at.
TEST(OwnProgram, FileGoesPastItsProgram) {
    ScratchFolder scratch;
    WriteWhole(scratch.Path("file"), std::string(100, 'x'));
    struct Case {
        std::string Name;
        std::string Path;
        std::optional<std::uint64_t> End;
        bool Past;
    };
    const std::vector<Case> cases = {
        {"longer than the program", scratch.Path("file"), 99, true},
        {"as long as the program", scratch.Path("file"), 100, false},
        {"shorter than the program", scratch.Path("file"), 101, false},
        {"an empty program end", scratch.Path("file"), 0, true},
        {"the end unknown", scratch.Path("file"), std::nullopt, true},
        {"no such file", scratch.Path("missing"), 100, true},
        {"a folder", scratch.Root, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileGoesPast(c.Path, c.End), c.Past) << c.Name;
}

} // namespace
} // namespace tome
