#include "platform/files/posix_file_system.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome::test {
namespace {

// The length is taken from the string and not from a terminator, so text with zero bytes in it is
// written whole.
bool Write(PosixFileSystem& fs, FileHandle file, const std::string& text,
           const WaitCheck& wait = {}) {
    return fs.WriteFile(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                        wait);
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky. A link gives its target's mode, since stat follows it.
unsigned ModeOf(const std::string& path) {
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Limits the size of files this process writes, so a write past it fails as on a full
// disk (EFBIG, with SIGXFSZ ignored), and puts the limit back afterwards.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        // The signal must be ignored before the limit drops: by default SIGXFSZ ends the process,
        // and the write would never get to return its error.
        Previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Saved;
        // Only the soft limit is lowered. The hard one stays as it was, so even an unprivileged
        // process may raise the soft limit again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, Previous);
    }
    rlimit Saved{};
    void (*Previous)(int) = nullptr;
};

TEST(PosixFileSystem, ExamineSeesEveryKindOfNameWithoutOpeningIt) {
    ScratchFolder dir;
    PosixFileSystem fs;
    WriteWhole(dir.Path("a.txt"), "x");
    WriteWhole(dir.Path("write-only"), "x", 0200);
    WriteWhole(dir.Path("no-access"), "x", 0000);
    WriteWhole(dir.Path("read-only"), "x", 0444);
    mkfifo(dir.Path("fifo").c_str(), 0644);
    // Link targets are relative to the folder the link is in, so this one leads to the a.txt
    // beside it.
    symlink("a.txt", dir.Path("link").c_str());
    symlink("nowhere", dir.Path("dangling").c_str());
    struct Case {
        std::string Name;
        NameKind Kind;
    };
    // Write permission decides between File and ReadOnlyFile: mode 0200 cannot be read yet counts
    // as File. A dangling link is Other and not Free, because its name is taken. The last name
    // needs its length of 3, or the string would end at the zero byte and become plain "a".
    const Case cases[] = {
        {dir.Path("a.txt"), NameKind::File},
        {dir.Path("write-only"), NameKind::File},
        {dir.Path("no-access"), NameKind::ReadOnlyFile},
        {dir.Path("read-only"), NameKind::ReadOnlyFile},
        {dir.Path("fifo"), NameKind::Other},
        {dir.Path("link"), NameKind::File},
        {dir.Path("dangling"), NameKind::Other},
        {dir.Path("missing.txt"), NameKind::Free},
        {dir.Root, NameKind::Folder},
        {"/dev/null", NameKind::Other},
        {std::string("a\0b", 3), NameKind::Free},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs.Examine(c.Name).Kind, c.Kind) << c.Name;
    // This comes after the table, whose kinds hold for the files' owner. Being declared after dir,
    // it is also destroyed before the scratch folder is.
    AsOrdinaryUser user;
    if (user.Switched) {
        EXPECT_EQ(fs.Examine(dir.Path("write-only")).Kind, NameKind::ReadOnlyFile)
            << "another user's file that only its owner may write";
    }
}

TEST(PosixFileSystem, CreateMakesOnlyNewFilesAndDiscardRemovesOnlyThose) {
    ScratchFolder dir;
    PosixFileSystem fs;
    WriteWhole(dir.Path("old.txt"), "old old old", 0200);
    symlink("target.txt", dir.Path("dangling").c_str());
    EXPECT_EQ(fs.CreateFile(dir.Path("old.txt")), NoFile) << "a taken name is never emptied";
    EXPECT_EQ(fs.CreateFile(dir.Path("dangling")), NoFile) << "nor created through a link";
    EXPECT_EQ(fs.OpenInPlace(dir.Path("old.txt")), NoFile) << "an ordinary file is replaced";
    // The two entries are old.txt and the link; a third would mean that target.txt had been
    // created through it.
    EXPECT_EQ(EntryCount(dir.Root), 2u);

    FileHandle file = fs.CreateFile(dir.Path("new.txt"));
    ASSERT_NE(file, NoFile);
    // A zero byte, \x1a and a CR LF pair must arrive unchanged, with no text translation and no
    // early end.
    ASSERT_TRUE(Write(fs, file, std::string("a\0\x1a\r\n", 5)));
    ASSERT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(ReadWhole(dir.Path("new.txt")), std::string("a\0\x1a\r\n", 5));

    file = fs.CreateFile(dir.Path("gone.txt"));
    ASSERT_NE(file, NoFile);
    fs.DiscardFile(file);
    EXPECT_EQ(EntryCount(dir.Root), 3u) << "a discarded new file goes";

    // A file that took the new file's name meanwhile is someone else's and stays.
    file = fs.CreateFile(dir.Path("taken.txt"));
    ASSERT_NE(file, NoFile);
    WriteWhole(dir.Path("other.txt"), "theirs");
    // The rename puts a different file under the name while the handle still belongs to the first
    // one, so the name alone cannot tell DiscardFile what to remove.
    rename(dir.Path("other.txt").c_str(), dir.Path("taken.txt").c_str());
    fs.DiscardFile(file);
    EXPECT_EQ(ReadWhole(dir.Path("taken.txt")), "theirs");

    FileHandle device = fs.OpenInPlace("/dev/null");
    ASSERT_NE(device, NoFile);
    fs.DiscardFile(device);
    EXPECT_EQ(access("/dev/null", F_OK), 0);
}

TEST(PosixFileSystem, NamesAreCodePage437) {
    ScratchFolder dir;
    PosixFileSystem fs;
    FileHandle file = fs.CreateFile(dir.Path("caf\x82.txt"));
    ASSERT_NE(file, NoFile);
    fs.CloseFile(file);
    EXPECT_EQ(fs.Examine(dir.Path("caf\x82.txt")).Kind, NameKind::File);
    // Asks the system directly for the name on disk: \x82 is é in code page 437, which is C3 A9 in
    // UTF-8.
    struct stat st;
    EXPECT_EQ(stat(dir.Path("caf\xc3\xa9.txt").c_str(), &st), 0);
}

TEST(PathFromName, HomeFolderAndTheLocalesEncoding) {
    struct Case {
        const char* What;
        std::string Name;
        const char* Home;
        bool Utf8;
        std::string Path;
    };
    const std::vector<Case> cases = {
        {"home folder", "~/notes.txt", "/home/u", true, "/home/u/notes.txt"},
        {"home with a slash at its end", "~/notes.txt", "/home/u/", true, "/home/u/notes.txt"},
        {"only a leading ~/ counts", "a/~/b", "/home/u", true, "a/~/b"},
        {"~name is a name", "~notes", "/home/u", true, "~notes"},
        {"no home known", "~/x", "", true, "~/x"},
        {"UTF-8 locale", "~/caf\x82", "/home/u", true, "/home/u/caf\xc3\xa9"},
        {"other locale keeps the bytes", "~/caf\x82", "/home/u", false, "/home/u/caf\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFromName(c.Name, NameRules{c.Home, c.Utf8}), c.Path) << c.What;
    // System calls end a path at its first zero byte, so such a name would reach the file "a"; it
    // gets no path at all.
    EXPECT_EQ(PathFromName(std::string("a\0b", 3)), std::nullopt);
}

TEST(PosixFileSystem, TildeSlashIsTheHomeFolder) {
    ScratchFolder dir;
    // The scratch folder is given as the home folder, which keeps the test out of the user's real
    // one.
    PosixFileSystem fs(NameRules{dir.Path(""), true});
    FileHandle file = fs.CreateFile("~/notes.txt");
    ASSERT_NE(file, NoFile);
    EXPECT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(fs.Examine("~/notes.txt").Kind, NameKind::File);
    struct stat st;
    EXPECT_EQ(stat(dir.Path("notes.txt").c_str(), &st), 0);
}

TEST(PosixFileSystem, ReplacementTakesThePlaceOnlyWhenClosed) {
    ScratchFolder dir;
    PosixFileSystem fs;
    std::string name = dir.Path("notes.txt");
    WriteWhole(name, "old text", 0640);
    FileHandle file = fs.CreateReplacement(name);
    ASSERT_NE(file, NoFile);
    ASSERT_TRUE(Write(fs, file, "new text"));
    // Until the close, a reader of the name still gets the complete old text.
    EXPECT_EQ(ReadWhole(name), "old text");
    EXPECT_EQ(EntryCount(dir.Root), 2u) << "the stand-in sits beside it";
    ASSERT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(ReadWhole(name), "new text");
    EXPECT_EQ(ModeOf(name), 0640u);
    EXPECT_EQ(EntryCount(dir.Root), 1u);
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
    EXPECT_EQ(EntryCount(dir.Root), 1u);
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
    // lstat looks at the link itself. Had the replacement taken the link's own name, an ordinary
    // file would be here and real.txt would still hold the old text.
    ASSERT_EQ(lstat(dir.Path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWhole(dir.Path("real.txt")), "new");
}

// Any name the folder takes leaves room for its stand-in, one of the longest too (its end
// \x82, two bytes in UTF-8, which the stand-in's name never cuts in two).
TEST(PosixFileSystem, LongestNameIsReplacedToo) {
    ScratchFolder dir;
    PosixFileSystem fs;
    // The limit counts bytes. With 255, the name is 253 letters and the two bytes of é, exactly
    // full, while the same name in code page 437 has only 254 bytes.
    const std::size_t most = static_cast<std::size_t>(pathconf(dir.Root.c_str(), _PC_NAME_MAX));
    std::string name = dir.Path(std::string(most - 2, 'a') + "\xc3\xa9");
    WriteWhole(name, "old");
    FileHandle file = fs.CreateReplacement(dir.Path(std::string(most - 2, 'a') + "\x82"));
    ASSERT_NE(file, NoFile);
    Write(fs, file, "new");
    ASSERT_TRUE(fs.CloseFile(file));
    EXPECT_EQ(ReadWhole(name), "new");
    EXPECT_EQ(EntryCount(dir.Root), 1u);
}

TEST(PosixFileSystem, NoReplacementForDevicesPipesOrMissingFiles) {
    ScratchFolder dir;
    PosixFileSystem fs;
    mkfifo(dir.Path("fifo").c_str(), 0644);
    EXPECT_EQ(fs.CreateReplacement("/dev/null"), NoFile);
    EXPECT_EQ(fs.CreateReplacement(dir.Path("fifo")), NoFile);
    EXPECT_EQ(fs.CreateReplacement(dir.Path("missing")), NoFile);
    EXPECT_EQ(EntryCount(dir.Root), 1u);
}

TEST(PosixFileSystem, FullDeviceFailsTheWrite) {
    PosixFileSystem fs;
    // Writes to /dev/full fail with ENOSPC, as on a device with no space left.
    FileHandle file = fs.OpenInPlace("/dev/full");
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
        // 8192 bytes cannot fit under a limit of 4096. The block lifts the limit before CloseFile,
        // so the close fails because of the earlier write and not because of the limit.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(Write(fs, file, std::string(8192, 'x')));
    }
    EXPECT_FALSE(fs.CloseFile(file)) << "a stand-in with a failed write never takes the place";
    EXPECT_EQ(ReadWhole(name), "old text");
    EXPECT_EQ(EntryCount(dir.Root), 1u);
}

TEST(PosixFileSystem, FolderThatTakesNoNewFileTakesNoReplacementEither) {
    ScratchFolder dir;
    PosixFileSystem fs;
    std::string folder = dir.Path("locked");
    mkdir(folder.c_str(), 0755);
    WriteWhole(folder + "/open.txt", "old", 0666);
    // The folder is locked only after open.txt is in it, since mode 0555 lets its owner add no
    // entries.
    chmod(folder.c_str(), 0555);
    // Root passes over permission bits, so the refusals below need an ordinary user.
    AsOrdinaryUser user;
    EXPECT_EQ(fs.CreateFile(folder + "/new.txt"), NoFile);
    EXPECT_EQ(fs.CreateReplacement(folder + "/open.txt"), NoFile);
    EXPECT_EQ(fs.OpenInPlace(folder + "/open.txt"), NoFile);
    EXPECT_EQ(ReadWhole(folder + "/open.txt"), "old");
    EXPECT_EQ(fs.CreateFile(dir.Path("no/such/folder.txt")), NoFile);
}

} // namespace
} // namespace tome::test
