#include "platform/files/exit_cleanup.h"
#include "platform/files/posix_file_system.h"
#include "scratch.h"

#include <gtest/gtest.h>

namespace tome::test {
namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// What a signal in the middle of writing leaves behind: nothing half written, and an old
// file untouched (it is only ever replaced through a stand-in).
TEST(SignalCleanup, RemovesOnlyHalfWrittenFiles) {
    ScratchFolder dir;
    PosixFileSystem fs;
    WriteWhole(dir.Path("old.txt"), "old text");

    FileHandle fresh = fs.CreateFile(dir.Path("new.txt"));
    FileHandle standIn = fs.CreateReplacement(dir.Path("old.txt"));
    FileHandle inPlace = fs.OpenInPlace("/dev/null");
    ASSERT_NE(fresh, NoFile);
    ASSERT_NE(standIn, NoFile);
    ASSERT_NE(inPlace, NoFile);
    EXPECT_EQ(EntryCount(dir.Root), 3u); // the stand-in stands beside the old file

    RunSignalCleanup();
    EXPECT_FALSE(Exists(dir.Path("new.txt")));
    EXPECT_EQ(ReadWhole(dir.Path("old.txt")), "old text");
    EXPECT_TRUE(Exists("/dev/null"));
    EXPECT_EQ(EntryCount(dir.Root), 1u);
    fs.DiscardFile(fresh);
    fs.DiscardFile(standIn);
    fs.CloseFile(inPlace);
}

// A signal that comes while the finished stand-in is closed, synced and about to be renamed
// still removes it: the old file stays whole and nothing is left beside it.
TEST(SignalCleanup, ReachesTheStandInUntilItIsRenamed) {
    ScratchFolder dir;
    std::size_t entriesAfterSignal = 0;
    PosixFileSystem fs(NameRules{}, [&] {
        RunSignalCleanup();
        entriesAfterSignal = EntryCount(dir.Root);
    });
    WriteWhole(dir.Path("old.txt"), "old text");
    FileHandle standIn = fs.CreateReplacement(dir.Path("old.txt"));
    ASSERT_NE(standIn, NoFile);
    const std::string text = "new text";
    ASSERT_TRUE(
        fs.WriteFile(standIn, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), {}));
    EXPECT_FALSE(fs.CloseFile(standIn)) << "the signal took the stand-in away";
    EXPECT_EQ(entriesAfterSignal, 1u);
    EXPECT_EQ(ReadWhole(dir.Path("old.txt")), "old text");
    EXPECT_EQ(EntryCount(dir.Root), 1u);
}

TEST(SignalCleanup, ForgetsClosedFiles) {
    ScratchFolder dir;
    PosixFileSystem fs;
    FileHandle file = fs.CreateFile(dir.Path("done.txt"));
    ASSERT_NE(file, NoFile);
    ASSERT_TRUE(fs.CloseFile(file));
    WriteWhole(dir.Path("old.txt"), "old text");
    FileHandle standIn = fs.CreateReplacement(dir.Path("old.txt"));
    ASSERT_NE(standIn, NoFile);
    ASSERT_TRUE(fs.CloseFile(standIn));
    RunSignalCleanup();
    EXPECT_TRUE(Exists(dir.Path("done.txt")));
    EXPECT_TRUE(Exists(dir.Path("old.txt")));
}

} // namespace
} // namespace tome::test
