#include "platform/posix_file_system.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tome::test {
namespace {

bool Write(PosixFileSystem& fs, FileHandle file, const std::string& text) {
    return fs.WriteFile(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

unsigned ModeOf(const std::string& path) {
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Limits the size of files this process writes, so a write past it fails as on a full
// disk (EFBIG, with SIGXFSZ ignored), and puts the limit back afterwards.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST(PosixFileSystem, OpenForReading) {
    ScratchFolder dir;
    PosixFileSystem fs;
    WriteWhole(dir.Path("a.txt"), "x");
    mkfifo(dir.Path("fifo").c_str(), 0644);
    EXPECT_TRUE(fs.OpenForReading(dir.Path("a.txt")));
    EXPECT_FALSE(fs.OpenForReading(dir.Path("missing.txt")));
    EXPECT_FALSE(fs.OpenForReading(dir.path)) << "a folder is no file";
    EXPECT_TRUE(fs.OpenForReading(dir.Path("fifo"))) << "and it must not block";
    EXPECT_FALSE(fs.OpenForReading(std::string("a\0b", 3)));
}

TEST(PosixFileSystem, CreateWriteCloseAndDelete) {
    ScratchFolder dir;
    PosixFileSystem fs;
    WriteWhole(dir.Path("old.txt"), "old old old");
    FileHandle file = fs.CreateFile(dir.Path("old.txt"));
    ASSERT_NE(file, NoFile);
    EXPECT_EQ(ReadWhole(dir.Path("old.txt")), "") << "creating empties it";
    ASSERT_TRUE(Write(fs, file, std::string("a\0\x1a\r\n", 5)));
    ASSERT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(ReadWhole(dir.Path("old.txt")), std::string("a\0\x1a\r\n", 5));
    EXPECT_TRUE(fs.DeleteFile(dir.Path("old.txt")));
    EXPECT_FALSE(fs.DeleteFile(dir.Path("old.txt")));
}

TEST(PosixFileSystem, NamesAreCodePage437) {
    ScratchFolder dir;
    PosixFileSystem fs;
    FileHandle file = fs.CreateFile(dir.Path("caf\x82.txt"));
    ASSERT_NE(file, NoFile);
    fs.CloseFile(file);
    EXPECT_TRUE(fs.OpenForReading(dir.Path("caf\x82.txt")));
    struct stat st;
    EXPECT_EQ(stat(dir.Path("caf\xc3\xa9.txt").c_str(), &st), 0);
}

TEST(PosixFileSystem, ReplacementTakesThePlaceOnlyWhenClosed) {
    ScratchFolder dir;
    PosixFileSystem fs;
    std::string name = dir.Path("notes.txt");
    WriteWhole(name, "old text", 0640);
    FileHandle file = fs.CreateReplacement(name);
    ASSERT_NE(file, NoFile);
    ASSERT_TRUE(Write(fs, file, "new text"));
    EXPECT_EQ(ReadWhole(name), "old text");
    EXPECT_EQ(EntryCount(dir.path), 2u) << "the stand-in sits beside it";
    ASSERT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(ReadWhole(name), "new text");
    EXPECT_EQ(ModeOf(name), 0640u);
    EXPECT_EQ(EntryCount(dir.path), 1u);
}

TEST(PosixFileSystem, DiscardedReplacementLeavesTheOldFile) {
    ScratchFolder dir;
    PosixFileSystem fs;
    std::string name = dir.Path("notes.txt");
    WriteWhole(name, "old text", 0600);
    FileHandle file = fs.CreateReplacement(name);
    ASSERT_NE(file, NoFile);
    Write(fs, file, "partial");
    fs.DiscardFile(file);
    EXPECT_EQ(ReadWhole(name), "old text");
    EXPECT_EQ(EntryCount(dir.path), 1u);
}

TEST(PosixFileSystem, ReplacementFollowsASymbolicLink) {
    ScratchFolder dir;
    PosixFileSystem fs;
    WriteWhole(dir.Path("real.txt"), "old");
    ASSERT_EQ(symlink("real.txt", dir.Path("link.txt").c_str()), 0);
    FileHandle file = fs.CreateReplacement(dir.Path("link.txt"));
    ASSERT_NE(file, NoFile);
    Write(fs, file, "new");
    ASSERT_TRUE(fs.CloseFile(file));
    struct stat st;
    ASSERT_EQ(lstat(dir.Path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWhole(dir.Path("real.txt")), "new");
}

TEST(PosixFileSystem, NoReplacementForDevicesPipesOrMissingFiles) {
    ScratchFolder dir;
    PosixFileSystem fs;
    mkfifo(dir.Path("fifo").c_str(), 0644);
    EXPECT_EQ(fs.CreateReplacement("/dev/null"), NoFile);
    EXPECT_EQ(fs.CreateReplacement(dir.Path("fifo")), NoFile);
    EXPECT_EQ(fs.CreateReplacement(dir.Path("missing")), NoFile);
    EXPECT_EQ(EntryCount(dir.path), 1u);
}

TEST(PosixFileSystem, FullDeviceFailsTheWrite) {
    PosixFileSystem fs;
    FileHandle file = fs.CreateFile("/dev/full");
    ASSERT_NE(file, NoFile);
    EXPECT_FALSE(Write(fs, file, std::string(1024, 'x')));
    fs.CloseFile(file);
}

TEST(PosixFileSystem, FullDiskKeepsTheOldFile) {
    ScratchFolder dir;
    PosixFileSystem fs;
    std::string name = dir.Path("big.txt");
    WriteWhole(name, "old text");
    FileHandle file = fs.CreateReplacement(name);
    ASSERT_NE(file, NoFile);
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(Write(fs, file, std::string(8192, 'x')));
    }
    EXPECT_FALSE(fs.CloseFile(file)) << "a stand-in with a failed write never takes the place";
    EXPECT_EQ(ReadWhole(name), "old text");
    EXPECT_EQ(EntryCount(dir.path), 1u);
}

TEST(PosixFileSystem, FolderThatTakesNoNewFile) {
    ScratchFolder dir;
    PosixFileSystem fs;
    std::string folder = dir.Path("locked");
    mkdir(folder.c_str(), 0755);
    WriteWhole(folder + "/open.txt", "old", 0666);
    chmod(folder.c_str(), 0555);
    AsOrdinaryUser user;
    EXPECT_EQ(fs.CreateFile(folder + "/new.txt"), NoFile);
    EXPECT_EQ(fs.CreateReplacement(folder + "/open.txt"), NoFile);
    // The old file itself can still be written in place.
    FileHandle file = fs.CreateFile(folder + "/open.txt");
    ASSERT_NE(file, NoFile);
    Write(fs, file, "new");
    EXPECT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(ReadWhole(folder + "/open.txt"), "new");
    EXPECT_EQ(fs.CreateFile(dir.Path("no/such/folder.txt")), NoFile);
}

} // namespace
} // namespace tome::test
