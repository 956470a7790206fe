// The T command on the real file system: the failures a reader meets on Linux.
#include "fixture/key_script.h"
#include "fixture/test_reader.h"
#include "output/send_to_file.h"
#include "platform/files/posix_file_system.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <utility>

namespace tome::test {
namespace {

constexpr int Bottom = 25;

DocumentPlan Lines(int count) {
    DocumentPlan plan;
    for (int i = 1; i <= count; ++i)
        plan.Lines.push_back("Line " + std::to_string(i));
    return plan;
}

std::string FileOf(int count) {
    std::string text = "\r\n\r\n";
    for (int i = 1; i <= count; ++i)
        text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

// The real file system, where something may happen to a name right after T first looks at
// it: while its question is on the screen.
struct ChangingFiles : PosixFileSystem {
    NameState Examine(std::string_view name) override {
        NameState state = PosixFileSystem::Examine(name);
        if (std::function<void()> change = std::exchange(AfterFirstLook, nullptr))
            change();
        return state;
    }
    std::function<void()> AfterFirstLook;
};

// A reader on the real file system, working in a scratch folder as its current folder.
struct RealFiles {
    explicit RealFiles(int lines) : T(Lines(lines)) {
        T.Session.Output.Files = &Fs;
        EXPECT_TRUE(T.Start());
        char* cwd = getcwd(nullptr, 0);
        Saved = cwd;
        std::free(cwd);
        EXPECT_EQ(chdir(Dir.Root.c_str()), 0);
    }
    ~RealFiles() {
        if (chdir(Saved.c_str()) != 0)
            std::abort();
    }
    // Runs T with the keys; the key tests between lines leave them to the questions unless
    // the test wants a key read while writing.
    void Send(std::string_view script, bool keysWhileWriting = false) {
        if (!keysWhileWriting)
            T.Console.KeyDelayPolls = 1000000;
        PushKeys(T.Console, script);
        SendToFile(T.Session, T.Session.Output, T.Session.ChosenLines);
        EXPECT_EQ(T.Console.ReadsPastEnd, 0u) << script;
        EXPECT_TRUE(T.Console.Keys.empty()) << script;
    }
    std::string Message(const std::string& text) const {
        std::string shown = "  " + text + ".  Press Esc.  ";
        return T.ShownRowText(Bottom).substr(0, shown.size()) == shown ? text
                                                                       : T.ShownRowText(Bottom);
    }
    ScratchFolder Dir;
    ChangingFiles Fs;
    TestReader T;
    std::string Saved;
};

TEST(SendToFileOnLinux, WritesRelativeToTheCurrentFolder) {
    RealFiles r(3);
    r.Send("wout.txt<Enter>");
    EXPECT_EQ(ReadWhole(r.Dir.Path("out.txt")), FileOf(3));
}

TEST(SendToFileOnLinux, FolderThatDoesNotExist) {
    RealFiles r(3);
    r.Send("wno/such/Folder.txt<Enter><Esc>");
    EXPECT_EQ(r.Message("Cannot create no/such/Folder.txt"), "Cannot create no/such/Folder.txt");
}

TEST(SendToFileOnLinux, FolderThatCannotBeWritten) {
    RealFiles r(3);
    mkdir(r.Dir.Path("locked").c_str(), 0555);
    AsOrdinaryUser user;
    r.Send("wlocked/a.txt<Enter><Esc>");
    EXPECT_EQ(r.Message("Cannot create locked/a.txt"), "Cannot create locked/a.txt");
}

TEST(SendToFileOnLinux, OverwriteKeepsThePermissionsAndLeavesNoStandIn) {
    RealFiles r(3);
    WriteWhole(r.Dir.Path("old.txt"), "old", 0604);
    r.Send("wold.txt<Enter>y");
    EXPECT_EQ(ReadWhole(r.Dir.Path("old.txt")), FileOf(3));
    struct stat st;
    stat(r.Dir.Path("old.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(EntryCount(r.Dir.Root), 1u);
}

// Where no stand-in can be made beside the old file, it is left exactly as it was: the
// folder takes no new file, the old file belongs to another user, or a link leads there.
TEST(SendToFileOnLinux, OldFileThatCannotBeReplacedIsLeftAsItWas) {
    struct Case {
        const char* Label;
        const char* Name;
        bool NeedsRoot; // only root can give the old file to another user
    };
    const Case cases[] = {
        {"locked folder", "locked/old.txt", false},
        {"another user's file", "open/theirs.txt", true},
        {"link into a locked folder", "link.txt", false},
    };
    for (const Case& c : cases) {
        RealFiles r(2000);
        if (c.NeedsRoot && geteuid() != 0)
            continue;
        mkdir(r.Dir.Path("locked").c_str(), 0755);
        mkdir(r.Dir.Path("open").c_str(), 0777);
        WriteWhole(r.Dir.Path("locked/old.txt"), "the old text", 0666);
        WriteWhole(r.Dir.Path("open/theirs.txt"), "the old text", 0666);
        chmod(r.Dir.Path("locked").c_str(), 0555);
        symlink("locked/old.txt", r.Dir.Path("link.txt").c_str());
        AsOrdinaryUser user;
        r.Send(std::string("w") + c.Name + "<Enter>y<Esc>");
        EXPECT_EQ(r.Message("Cannot replace the file in this folder"),
                  "Cannot replace the file in this folder")
            << c.Label;
        EXPECT_EQ(ReadWhole(r.Dir.Path(c.Name)), "the old text") << c.Label;
        EXPECT_EQ(EntryCount(r.Dir.Path("open")), 1u) << c.Label;
    }
}

// A file that can be written but not read still exists: it gets the question, and Esc in
// the middle of writing leaves it as it was.
TEST(SendToFileOnLinux, WriteOnlyFileIsAskedForAndNeverDeleted) {
    RealFiles r(5000);
    WriteWhole(r.Dir.Path("zz"), "OLD\n", 0200);
    // Root reads any file; the folder and file go to the user the test then runs as.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(r.Dir.Root.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(r.Dir.Path("zz").c_str(), 65534, 65534), 0);
    }
    AsOrdinaryUser user;
    r.Send("wzz<Enter>n");
    r.T.Console.KeyDelayPolls = 3000;
    r.Send("wzz<Enter>y<Esc>", true);
    struct stat st;
    ASSERT_EQ(stat(r.Dir.Path("zz").c_str(), &st), 0) << "Esc never deletes an old file";
    EXPECT_EQ(st.st_size, 4);
    r.Send("wzz<Enter>y");
    ASSERT_EQ(stat(r.Dir.Path("zz").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), FileOf(5000).size());
    EXPECT_EQ(st.st_mode & 07777, 0200u);
    EXPECT_EQ(EntryCount(r.Dir.Root), 1u);
}

TEST(SendToFileOnLinux, ReadOnlyFileAsksItsOwnQuestion) {
    RealFiles r(3);
    WriteWhole(r.Dir.Path("ro.txt"), "old", 0444);
    r.Send("wro.txt<Enter><Enter>");
    EXPECT_EQ(ReadWhole(r.Dir.Path("ro.txt")), "old") << "Enter answers no";
    PushKeys(r.T.Console, "wro.txt<Enter><Esc>");
    SendToFile(r.T.Session, r.T.Session.Output, r.T.Session.ChosenLines);
    EXPECT_EQ(r.T.ShownRowText(Bottom).substr(0, 39), " File is read-only, Overwrite? (Y/N) N ");
    r.Send("wro.txt<Enter>y");
    EXPECT_EQ(ReadWhole(r.Dir.Path("ro.txt")), FileOf(3));
    struct stat st;
    stat(r.Dir.Path("ro.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// The answer is for the file the question showed: a name removed meanwhile is simply
// created, a name made a link meanwhile is asked about again.
TEST(SendToFileOnLinux, NameChangedDuringTheQuestion) {
    struct Case {
        const char* Label;
        bool MadeALink; // else removed
        const char* Answers;
        const char* Target; // what elsewhere/target.txt holds afterwards
        bool Written;       // old.txt, or the file it leads to, holds the text
    };
    const Case cases[] = {
        {"removed", false, "y", "precious", true},
        {"made a link, then no", true, "yn", "precious", false},
        {"made a link, then yes", true, "yy", nullptr, true},
    };
    for (const Case& c : cases) {
        RealFiles r(3);
        mkdir(r.Dir.Path("elsewhere").c_str(), 0755);
        WriteWhole(r.Dir.Path("elsewhere/target.txt"), "precious");
        WriteWhole(r.Dir.Path("old.txt"), "old");
        r.Fs.AfterFirstLook = [&] {
            unlink(r.Dir.Path("old.txt").c_str());
            if (c.MadeALink)
                symlink("elsewhere/target.txt", r.Dir.Path("old.txt").c_str());
        };
        r.Send(std::string("wold.txt<Enter>") + c.Answers);
        EXPECT_EQ(r.T.ShownRowText(Bottom).find("Cannot"), std::string::npos) << c.Label;
        EXPECT_EQ(ReadWhole(r.Dir.Path("elsewhere/target.txt")),
                  c.Target != nullptr ? std::string(c.Target) : FileOf(3))
            << c.Label;
        struct stat st;
        ASSERT_EQ(lstat(r.Dir.Path("old.txt").c_str(), &st), 0) << c.Label;
        EXPECT_EQ(S_ISLNK(st.st_mode), c.MadeALink) << c.Label << ": a link stays a link";
        if (c.Written) {
            EXPECT_EQ(ReadWhole(r.Dir.Path("old.txt")), FileOf(3)) << c.Label;
        }
        EXPECT_EQ(EntryCount(r.Dir.Path("elsewhere")), 1u) << c.Label;
    }
}

// An empty answer to the name's question names no file: nothing is tried, as after Esc.
TEST(SendToFileOnLinux, EmptyNameIsLikeEsc) {
    RealFiles r(3);
    std::string bar = r.T.RowText(Bottom);
    r.Send("w<Enter>");
    EXPECT_EQ(r.T.RowText(Bottom), bar);
    EXPECT_EQ(EntryCount(r.Dir.Root), 0u);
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
        WriteWhole(r.Dir.Path("old.txt"), "the old text");
        setrlimit(RLIMIT_FSIZE, &limit);
        r.Send("wold.txt<Enter>y<Esc>");
        r.Send("wnew.txt<Enter><Esc>");
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.Message("File write error"), "File write error");
        EXPECT_EQ(ReadWhole(r.Dir.Path("old.txt")), "the old text");
        std::string kept = ReadWhole(r.Dir.Path("new.txt"));
        EXPECT_EQ(kept.size(), 3000u) << "a new file keeps what was written, up to the limit";
        EXPECT_TRUE(kept == FileOf(2000).substr(0, kept.size()));
        EXPECT_EQ(EntryCount(r.Dir.Root), 2u);
    }
    std::signal(SIGXFSZ, previous);
}

TEST(SendToFileOnLinux, EscDuringALongWrite) {
    RealFiles r(5000);
    WriteWhole(r.Dir.Path("old.txt"), "the old text");
    r.T.Console.KeyDelayPolls = 3000;
    r.Send("wold.txt<Enter>y<Esc>", true);
    EXPECT_EQ(ReadWhole(r.Dir.Path("old.txt")), "the old text");
    r.T.Console.KeyDelayPolls = 3000;
    r.Send("wnew.txt<Enter><Esc>", true);
    EXPECT_EQ(EntryCount(r.Dir.Root), 1u) << "the new file is deleted, no stand-in is left";
}

} // namespace
} // namespace tome::test
