// The T command on the real file system: the failures a reader meets on Linux.
#include "output/send_to_file.h"
#include "platform/posix_file_system.h"
#include "scratch.h"
#include "support/key_script.h"
#include "support/test_reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace tome::test {
namespace {

constexpr int Bottom = 25;

DocumentPlan Lines(int count) {
    DocumentPlan plan;
    for (int i = 1; i <= count; ++i)
        plan.lines.push_back("Line " + std::to_string(i));
    return plan;
}

std::string FileOf(int count) {
    std::string text = "\r\n\r\n";
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

// A reader on the real file system, working in a scratch folder as its current folder.
struct RealFiles {
    explicit RealFiles(int lines) : t(Lines(lines)) {
        t.reader.files = &fs;
        EXPECT_TRUE(t.Start());
        char* cwd = getcwd(nullptr, 0);
        saved = cwd;
        std::free(cwd);
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
    }
    ~RealFiles() {
        if (chdir(saved.c_str()) != 0)
            std::abort();
    }
    // Runs T with the keys; the key tests between lines leave them to the questions unless
    // the test wants a key read while writing.
    void Send(std::string_view script, bool keysWhileWriting = false) {
        if (!keysWhileWriting)
            t.console.keyDelayPolls = 1000000;
        PushKeys(t.console, script);
        SendToFile(t.reader);
        EXPECT_EQ(t.console.readsPastEnd, 0u) << script;
        EXPECT_TRUE(t.console.keys.empty()) << script;
    }
    std::string Message(const std::string& text) const {
        std::string shown = "  " + text + ".  Press Esc.  ";
        return t.ShownRowText(Bottom).substr(0, shown.size()) == shown ? text
                                                                       : t.ShownRowText(Bottom);
    }
    ScratchFolder dir;
    PosixFileSystem fs;
    TestReader t;
    std::string saved;
};

TEST(SendToFileOnLinux, WritesRelativeToTheCurrentFolder) {
    RealFiles r(3);
    r.Send("wout.txt<Enter>");
    EXPECT_EQ(ReadWhole(r.dir.Path("out.txt")), FileOf(3));
}

TEST(SendToFileOnLinux, FolderThatDoesNotExist) {
    RealFiles r(3);
    r.Send("wno/such/Folder.txt<Enter><Esc>");
    EXPECT_EQ(r.Message("Cannot create no/such/Folder.txt"), "Cannot create no/such/Folder.txt");
}

TEST(SendToFileOnLinux, FolderThatCannotBeWritten) {
    RealFiles r(3);
    mkdir(r.dir.Path("locked").c_str(), 0555);
    AsOrdinaryUser user;
    r.Send("wlocked/a.txt<Enter><Esc>");
    EXPECT_EQ(r.Message("Cannot create locked/a.txt"), "Cannot create locked/a.txt");
}

TEST(SendToFileOnLinux, OverwriteKeepsThePermissionsAndLeavesNoStandIn) {
    RealFiles r(3);
    WriteWhole(r.dir.Path("old.txt"), "old", 0604);
    r.Send("wold.txt<Enter>y");
    EXPECT_EQ(ReadWhole(r.dir.Path("old.txt")), FileOf(3));
    struct stat st;
    stat(r.dir.Path("old.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(EntryCount(r.dir.path), 1u);
}

TEST(SendToFileOnLinux, OverwriteInPlaceWhereTheFolderTakesNoNewFile) {
    RealFiles r(3);
    mkdir(r.dir.Path("locked").c_str(), 0755);
    WriteWhole(r.dir.Path("locked/old.txt"), "old", 0666);
    chmod(r.dir.Path("locked").c_str(), 0555);
    AsOrdinaryUser user;
    r.Send("wlocked/old.txt<Enter>y");
    EXPECT_EQ(ReadWhole(r.dir.Path("locked/old.txt")), FileOf(3));
}

TEST(SendToFileOnLinux, FullDevice) {
    RealFiles r(3);
    r.Send("w/dev/full<Enter>y<Esc>");
    EXPECT_EQ(r.Message("File write error"), "File write error");
}

TEST(SendToFileOnLinux, FullDiskLosesNothing) {
    // A file-size limit makes writes past it fail as they do on a full disk.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 3000;
    {
        RealFiles r(2000);
        WriteWhole(r.dir.Path("old.txt"), "the old text");
        setrlimit(RLIMIT_FSIZE, &limit);
        r.Send("wold.txt<Enter>y<Esc>");
        r.Send("wnew.txt<Enter><Esc>");
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.Message("File write error"), "File write error");
        EXPECT_EQ(ReadWhole(r.dir.Path("old.txt")), "the old text");
        std::string kept = ReadWhole(r.dir.Path("new.txt"));
        EXPECT_EQ(kept.size(), 3000u) << "a new file keeps what was written, up to the limit";
        EXPECT_TRUE(kept == FileOf(2000).substr(0, kept.size()));
        EXPECT_EQ(EntryCount(r.dir.path), 2u);
    }
    std::signal(SIGXFSZ, previous);
}

TEST(SendToFileOnLinux, EscDuringALongWrite) {
    RealFiles r(5000);
    WriteWhole(r.dir.Path("old.txt"), "the old text");
    r.t.console.keyDelayPolls = 3000;
    r.Send("wold.txt<Enter>y<Esc>", true);
    EXPECT_EQ(ReadWhole(r.dir.Path("old.txt")), "the old text");
    r.t.console.keyDelayPolls = 3000;
    r.Send("wnew.txt<Enter><Esc>", true);
    EXPECT_EQ(EntryCount(r.dir.path), 1u) << "the new file is deleted, no stand-in is left";
}

} // namespace
} // namespace tome::test
