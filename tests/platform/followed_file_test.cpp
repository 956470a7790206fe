#include "document/document_image.h"
#include "document/line_access.h"
#include "fixture/compressed.h"
#include "fixture/repeated_text.h"
#include "fixture/test_reader.h"
#include "packing/document_file.h"
#include "page/page_drawing.h"
#include "platform/files/followed_file.h"
#include "scratch.h"
#include "viewer/key_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>

namespace tome::test {
namespace {

bool Readable(int fd, int waitMs = 2000) {
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, waitMs) == 1;
}

std::string TitleOf(const FollowNews& news) {
    return std::string(Title(news.Image));
}

// Starts following path, written with text first.
void Follow(FollowedFile& followed, const std::string& path, const std::string& text) {
    WriteWhole(path, text);
    DocumentFile first = ReadDocumentFile(path, text);
    ASSERT_FALSE(first.Fault) << *first.Fault;
    ASSERT_FALSE(followed.Start(path, std::move(first), text));
}

TEST(FollowedFile, EachSaveInPlaceOrByRenameGivesTheNewVersion) {
    ScratchFolder folder;
    std::string path = folder.Path("doc.tome");
    FollowedFile followed;
    Follow(followed, path, "@title One\ntext\n");
    EXPECT_EQ(Title(followed.Image()), "One");
    EXPECT_EQ(followed.Take().Kind, FollowNews::Kind::Nothing);

    WriteWhole(path, "@title Two\ntext\n");
    ASSERT_TRUE(Readable(followed.Fd()));
    FollowNews news = followed.Take();
    ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
    EXPECT_EQ(TitleOf(news), "Two");

    // An editor's save: a new file renamed over the old one.
    WriteWhole(folder.Path(".doc.tome.swp"), "@title Three\ntext\n");
    ASSERT_EQ(std::rename(folder.Path(".doc.tome.swp").c_str(), path.c_str()), 0);
    ASSERT_TRUE(Readable(followed.Fd()));
    news = followed.Take();
    ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
    EXPECT_EQ(TitleOf(news), "Three");
}

TEST(FollowedFile, OtherFilesInTheFolderAreNoNews) {
    ScratchFolder folder;
    FollowedFile followed;
    Follow(followed, folder.Path("doc.tome"), "text\n");
    WriteWhole(folder.Path("other.tome"), "more\n");
    WriteWhole(folder.Path("doc.tome.bak"), "more\n");
    ASSERT_TRUE(Readable(followed.Fd()));
    EXPECT_EQ(followed.Take().Kind, FollowNews::Kind::Nothing);
    pollfd watch{followed.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&watch, 1, 0), 0) << "the events were read";
}

TEST(FollowedFile, ASaveThatDoesNotPackGivesItsFault) {
    ScratchFolder folder;
    std::string path = folder.Path("doc.tome");
    FollowedFile followed;
    Follow(followed, path, "text\n");
    WriteWhole(path, "text\n@margin x\n");
    ASSERT_TRUE(Readable(followed.Fd()));
    FollowNews news = followed.Take();
    ASSERT_EQ(news.Kind, FollowNews::Kind::Fault);
    EXPECT_EQ(news.Fault, path + ":2: @margin takes a number from 0 to 80, not 'x'");
    EXPECT_EQ(Title(followed.Image()), "doc"); // the last good version stays

    // Saved away to nothing: the file is gone, and says so without "tome: ".
    ASSERT_EQ(std::rename(path.c_str(), folder.Path("moved").c_str()), 0);
    WriteWhole(folder.Path("new"), "x\n");
    ASSERT_EQ(std::rename(folder.Path("new").c_str(), path.c_str()), 0);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_TRUE(Readable(followed.Fd()));
    news = followed.Take();
    ASSERT_EQ(news.Kind, FollowNews::Kind::Fault);
    EXPECT_EQ(news.Fault, path + ": gone; waiting for it to come back");
}

TEST(FollowedFile, ACompressedFileIsFollowedByTheTextWithin) {
    ScratchFolder folder;
    std::string path = folder.Path("log.gz");
    const std::string bytes = Gzipped("@title One\nfirst line\n");
    WriteWhole(path, bytes);
    DocumentFile first = ReadDocumentFile(path, bytes);
    ASSERT_FALSE(first.Fault) << *first.Fault;
    ASSERT_TRUE(first.Inflated);
    std::string text = *first.Inflated;
    FollowedFile followed;
    ASSERT_FALSE(followed.Start(path, std::move(first), text));
    EXPECT_EQ(Title(followed.Image()), "One");
    EXPECT_EQ(LineCount(DocumentImage(followed.Image())), 1u);

    // A member appended, as gzip >> FILE writes it: read with the rest, never as lines of bytes.
    WriteWhole(path, bytes + Gzipped("second line\nthird line\n"));
    ASSERT_TRUE(Readable(followed.Fd()));
    FollowNews news = followed.Take();
    ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument) << news.Fault;
    EXPECT_EQ(LineCount(DocumentImage(news.Image)), 3u);

    WriteWhole(path, bytes.substr(0, 12));
    ASSERT_TRUE(Readable(followed.Fd()));
    news = followed.Take();
    ASSERT_EQ(news.Kind, FollowNews::Kind::Fault);
    EXPECT_EQ(news.Fault, path + ": the gzip data is damaged: it ends before the data does");
}

void RunShell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The next news, once the watch has some; Nothing when none comes. A path checked once a
// second may wake the watch with no news first.
FollowNews NextNews(FollowedFile& followed, int waitMs = 2000) {
    for (int wake = 0; wake < 4 && Readable(followed.Fd(), waitMs); ++wake) {
        if (FollowNews news = followed.Take(); news.Kind != FollowNews::Kind::Nothing)
            return news;
    }
    return {};
}

// Folders deeper than the reader watches: a change at the top is found by the check.
constexpr const char* Deep = "a/b/c/d/e/f/g/h/i/j/doc.tome";

std::string Gone(const std::string& path) {
    return path + ": gone; waiting for it to come back";
}

TEST(FollowedFile, AFolderThatGoesIsWaitedForAndFollowedWhenItComesBack) {
    struct Case {
        const char* What;
        const char* File; // under the scratch folder
        const char* Away; // shell commands run in the scratch folder
        const char* Back;
        const char* TitleBack;
        const char* Before = nullptr; // makes the folders of File, else mkdir -p
    };
    const Case cases[] = {
        {"renamed away and back", "dir/doc.tome", "mv dir dir.away", "mv dir.away dir", "One"},
        {"deleted and made again", "dir/doc.tome", "rm -r dir",
         "mkdir dir && printf '@title Two\\ntext\\n' >dir/doc.tome", "Two"},
        {"renamed away and another made in its place", "dir/doc.tome", "mv dir dir.old",
         "mkdir dir.new && printf '@title Two\\ntext\\n' >dir.new/doc.tome && mv dir.new dir",
         "Two"},
        {"a folder above deleted and made again", "a/b/doc.tome", "rm -r a",
         "mkdir -p a/b && printf '@title Two\\ntext\\n' >a/b/doc.tome", "Two"},
        {"a folder two above renamed away and made again", "a/b/c/doc.tome", "mv a a.old",
         "mkdir -p a/b/c && printf '@title Two\\ntext\\n' >a/b/c/doc.tome", "Two"},
        {"a folder above the watched ones renamed away and back", Deep, "mv a a.old", "mv a.old a",
         "One"},
        {"a linked folder's target renamed away and made again", "link/doc.tome",
         "mv real real.old", "mkdir real && printf '@title Two\\ntext\\n' >real/doc.tome", "Two",
         "mkdir real && ln -s real link"},
        {"a linked folder's target deleted", "link/doc.tome", "rm -r real",
         "mkdir real && printf '@title Two\\ntext\\n' >real/doc.tome", "Two",
         "mkdir real && ln -s real link"},
        {"a linked folder's link removed and made again", "link/doc.tome", "rm link",
         "ln -s real link", "One", "mkdir real && ln -s real link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ScratchFolder folder;
        std::string path = folder.Path(c.File);
        std::string in = "cd " + folder.Root + " && ";
        RunShell(c.Before ? in + c.Before : "mkdir -p " + path.substr(0, path.find_last_of('/')));
        FollowedFile followed;
        Follow(followed, path, "@title One\ntext\n");

        RunShell(in + c.Away);
        FollowNews news = NextNews(followed);
        ASSERT_EQ(news.Kind, FollowNews::Kind::Fault);
        EXPECT_EQ(news.Fault, Gone(path));
        EXPECT_EQ(Title(followed.Image()), "One"); // the last good version stays

        RunShell(in + c.Back);
        news = NextNews(followed);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), c.TitleBack);

        WriteWhole(path, "@title Three\ntext\n");
        news = NextNews(followed);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Three");
    }
}

TEST(FollowedFile, APathThatNamesAnotherFileAtOnceIsFollowedThere) {
    // A checkout of another branch, or a link on the way pointed elsewhere: the path names
    // another file in other folders, and saves are seen there.
    struct Case {
        const char* What;
        const char* File;   // under the scratch folder
        const char* Before; // shell commands run in the scratch folder, before File is written
        const char* Change;
    };
    const Case cases[] = {
        {"a folder two above swapped for another", "a/b/c/doc.tome", "mkdir -p a/b/c",
         "mkdir -p new/b/c && printf '@title Two\\ntext\\n' >new/b/c/doc.tome && "
         "mv a a.old && mv new a"},
        {"a folder above the watched ones swapped for another", Deep,
         "mkdir -p a/b/c/d/e/f/g/h/i/j",
         "mkdir -p new/b/c/d/e/f/g/h/i/j && printf '@title Two\\ntext\\n' "
         ">new/b/c/d/e/f/g/h/i/j/doc.tome && mv a a.old && mv new a"},
        {"a linked folder pointed elsewhere", "link/doc.tome",
         "mkdir real other && ln -s real link && printf '@title Two\\ntext\\n' >other/doc.tome",
         "ln -s other link.new && mv -T link.new link"},
        {"a linked folder's target swapped for another", "link/doc.tome",
         "mkdir real other && ln -s real link && printf '@title Two\\ntext\\n' >other/doc.tome",
         "mv real real.old && mv other real"},
        {"a link on the way to a linked folder pointed elsewhere", "outer/doc.tome",
         "mkdir real other && ln -s real inner && ln -s inner outer && "
         "printf '@title Two\\ntext\\n' >other/doc.tome",
         "ln -s other inner.new && mv -T inner.new inner"},
        {"a link whose target climbs out of a linked folder", "link/doc.tome",
         "mkdir -p x/y/z x/y/real x/y/other && ln -s y/z x/deep && ln -s x/deep/../real link && "
         "printf '@title Two\\ntext\\n' >x/y/other/doc.tome",
         "mv x/y/real x/y/real.old && mv x/y/other x/y/real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ScratchFolder folder;
        std::string path = folder.Path(c.File);
        std::string in = "cd " + folder.Root + " && ";
        RunShell(in + c.Before);
        FollowedFile followed;
        Follow(followed, path, "@title One\ntext\n");

        RunShell(in + c.Change);
        FollowNews news = NextNews(followed);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Two");

        // A save by rename in the folder the path leads to now.
        std::string swap = path.substr(0, path.find_last_of('/')) + "/.swp";
        WriteWhole(swap, "@title Three\ntext\n");
        ASSERT_EQ(std::rename(swap.c_str(), path.c_str()), 0);
        news = NextNews(followed);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Three");
    }
}

TEST(FollowedFile, OnlyTheFoldersNearestTheFileAreWatchedAndTheRestIsChecked) {
    // However deep the path, the same few watches; the check once a second wakes the watch
    // only for a path deeper than they reach, and each wake is taken, not left to spin.
    std::size_t watched[2] = {};
    for (int depth : {20, 40}) {
        SCOPED_TRACE(depth);
        ScratchFolder folder;
        std::string file;
        for (int n = 0; n < depth; ++n)
            file += "f/";
        RunShell("mkdir -p " + folder.Path(file));
        FollowedFile followed;
        Follow(followed, folder.Path(file + "doc.tome"), "@title One\ntext\n");
        watched[depth / 40] = followed.WatchedSteps();
        ASSERT_TRUE(Readable(followed.Fd(), 3000)) << "the check is due";
        EXPECT_EQ(followed.Take().Kind, FollowNews::Kind::Nothing);
        pollfd watch{followed.Fd(), POLLIN, 0};
        EXPECT_EQ(poll(&watch, 1, 0), 0) << "the wake was taken";
    }
    EXPECT_EQ(watched[0], watched[1]);
    EXPECT_LE(watched[1], 8u);

    ScratchFolder folder;
    RunShell("mkdir -p " + folder.Path("a/b"));
    FollowedFile followed;
    Follow(followed, folder.Path("a/b/doc.tome"), "@title One\ntext\n");
    EXPECT_FALSE(Readable(followed.Fd(), 1500)) << "a path watched whole is not checked";
}

TEST(FollowedFile, ALinkIsFollowedIntoTheFolderOfItsTarget) {
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute link" : "relative link");
        ScratchFolder folder;
        RunShell("mkdir " + folder.Path("shown") + " " + folder.Path("drafts") + " " +
                 folder.Path("other"));
        std::string target = folder.Path("drafts/real.tome");
        std::string link = folder.Path("shown/doc.tome");
        WriteWhole(target, "@title One\ntext\n");
        ASSERT_EQ(symlink(absolute ? target.c_str() : "../drafts/real.tome", link.c_str()), 0);
        FollowedFile viaLink;
        DocumentFile first = ReadDocumentFile(link, "@title One\ntext\n");
        ASSERT_FALSE(viaLink.Start(link, std::move(first), "@title One\ntext\n"));

        WriteWhole(target, "@title Two\ntext\n"); // a save in the target's folder
        FollowNews news = NextNews(viaLink);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Two");
        WriteWhole(folder.Path("drafts/.swp"), "@title Three\ntext\n");
        ASSERT_EQ(std::rename(folder.Path("drafts/.swp").c_str(), target.c_str()), 0);
        news = NextNews(viaLink);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Three");

        // The link pointed elsewhere: the new target is shown and its folder followed.
        WriteWhole(folder.Path("other/next.tome"), "@title Four\ntext\n");
        ASSERT_EQ(
            symlink(folder.Path("other/next.tome").c_str(), folder.Path("shown/new-link").c_str()),
            0);
        ASSERT_EQ(std::rename(folder.Path("shown/new-link").c_str(), link.c_str()), 0);
        news = NextNews(viaLink);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Four");
        WriteWhole(folder.Path("other/next.tome"), "@title Five\ntext\n");
        news = NextNews(viaLink);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Five");

        // The target removed: the link names nothing until it is made again.
        ASSERT_EQ(std::remove(folder.Path("other/next.tome").c_str()), 0);
        news = NextNews(viaLink);
        ASSERT_EQ(news.Kind, FollowNews::Kind::Fault);
        EXPECT_EQ(news.Fault, Gone(link));
        WriteWhole(folder.Path("other/next.tome"), "@title Six\ntext\n");
        news = NextNews(viaLink);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_EQ(TitleOf(news), "Six");
    }
}

// The events the kernel queues for one inotify descriptor before it drops the rest.
std::optional<long> QueueLimit() {
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    if (!(in >> limit))
        return std::nullopt;
    return limit;
}

TEST(FollowedFile, AnOverflowedQueueIsTakenAsMaybeSaved) {
    std::optional<long> limit = QueueLimit();
    if (!limit || *limit > 1 << 20)
        GTEST_SKIP() << "the inotify queue is too long to fill here";
    ScratchFolder folder;
    std::string path = folder.Path("doc.tome");
    FollowedFile followed;
    Follow(followed, path, "@title One\ntext\n");
    // Two other files written in turn, so that no event is merged with the one before it.
    std::string names[] = {folder.Path("a"), folder.Path("b")};
    auto overflow = [&] {
        for (long n = 0; n <= *limit; ++n)
            close(open(names[n % 2].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    };

    overflow(); // the file unchanged: no news
    EXPECT_EQ(NextNews(followed).Kind, FollowNews::Kind::Nothing);

    overflow();
    WriteWhole(path, "@title Two\ntext\n"); // its event lost with the overflow
    FollowNews news = NextNews(followed);
    ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
    EXPECT_EQ(TitleOf(news), "Two");
}

// The followed file under the key loop: before each Take a step changes the folders.
struct SteppedWatch : DocumentWatch {
    explicit SteppedWatch(FollowedFile& followed) : Followed(followed) {}
    FollowNews Take() override {
        if (!Steps.empty()) {
            Steps.front()();
            Steps.pop_front();
            Readable(Followed.Fd());
        }
        return Followed.Take();
    }
    FollowedFile& Followed;
    std::deque<std::function<void()>> Steps;
};

TEST(FollowedFile, TheNoticeOfAGoneFolderShowsUntilTheFileComesBack) {
    ScratchFolder folder;
    std::string path = folder.Path("dir/doc.tome");
    RunShell("mkdir " + folder.Path("dir"));
    FollowedFile followed;
    Follow(followed, path, "@title One\ntext\n");
    DocumentPlan plan;
    plan.Title = "One";
    for (int n = 1; n <= 40; ++n)
        plan.Lines.push_back("line " + std::to_string(n));
    TestReader t(plan);
    ASSERT_TRUE(t.Start());
    std::string bar = t.RowText(25);

    SteppedWatch watch(followed);
    std::string notice = Gone(path);
    std::string noticeRow;
    watch.Steps.push_back([&] { RunShell("rm -r " + folder.Path("dir")); });
    watch.Steps.push_back([&] {
        noticeRow = t.RowText(25); // after a key under the notice
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(t.AttrAt(column, 25), t.Session.View.PromptColour) << column;
        EXPECT_EQ(t.RowText(2).substr(0, 7), "line 2 "); // the last good text stays
        RunShell("mkdir " + folder.Path("dir"));
        WriteWhole(path, "@title Two\nback\n");
    });
    t.Console.Events = {0, 1};
    t.Scan(scan::Down);
    t.Char('q');
    KeyLoop(t.Session, &watch);
    EXPECT_EQ(noticeRow, notice + std::string(80 - notice.size(), ' '));
    EXPECT_EQ(t.RowText(2).substr(0, 5), "back ");
    EXPECT_EQ(t.RowText(25).substr(14), bar.substr(14)); // the bar again, for the new text
}

// Lines that phrases pack to a third, too long for the classic body without them.
std::string PackableText() {
    std::string text;
    for (int n = 0; n < 2000; ++n)
        text += "the quick brown fox jumps over the lazy dog " + std::to_string(n) + "\n";
    return text;
}

// A version too long for the classic body without phrases is shown at once and settled by
// the full choice in the background: it turns wide when no phrases make it fit; once settled
// classic, a save is settled at once with the phrases of the version before.
TEST(FollowedFile, AVersionTooLongWithoutPhrasesIsSettledInTheBackground) {
    struct Case {
        const char* What;
        std::string Text;
        bool Wide;
    };
    const Case cases[] = {
        {"phrases make it fit", PackableText(), false},
        {"no phrases make it fit", UnpackableText(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ScratchFolder folder;
        std::string path = folder.Path("doc.txt");
        FollowedFile followed;
        Follow(followed, path, c.Text);
        EXPECT_TRUE(followed.Settling());
        EXPECT_EQ(followed.Wide(), nullptr);
        FollowNews news;
        for (int wake = 0; wake < 20 && followed.Settling(); ++wake)
            if (Readable(followed.Fd(), 1000))
                news = followed.Take();
        ASSERT_FALSE(followed.Settling());
        EXPECT_EQ(news.Kind, c.Wide ? FollowNews::Kind::NewDocument : FollowNews::Kind::Nothing);
        EXPECT_EQ(news.Wide != nullptr, c.Wide);
        if (c.Wide)
            continue;
        WriteWhole(path, c.Text + "One line more.\n");
        news = NextNews(followed);
        ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
        EXPECT_FALSE(followed.Settling()); // the phrases before still fit
        EXPECT_EQ(followed.FullChoices(), 1u);
        const DocumentImage shown = news.Image;
        LineBuffer line;
        ExpandLine(shown, LineCount(shown), line, true);
        EXPECT_EQ(line.View(), "One line more.");
    }
}

// A save while the first version's kind is still being settled waits for that choice, whose
// phrases then settle the save too: no second full choice runs.
TEST(FollowedFile, ASaveDuringTheFullChoiceIsSettledByItsPhrases) {
    ScratchFolder folder;
    std::string path = folder.Path("doc.txt");
    FollowedFile followed;
    Follow(followed, path, PackableText());
    ASSERT_TRUE(followed.Settling());
    WriteWhole(path, PackableText() + "One line more.\n");
    FollowNews news = NextNews(followed);
    ASSERT_EQ(news.Kind, FollowNews::Kind::NewDocument);
    EXPECT_EQ(LineCount(news.Image), 2001);
    for (int wake = 0; wake < 20 && followed.Settling(); ++wake) {
        if (Readable(followed.Fd(), 1000)) {
            EXPECT_EQ(followed.Take().Kind, FollowNews::Kind::Nothing);
        }
    }
    EXPECT_FALSE(followed.Settling());
    EXPECT_EQ(followed.FullChoices(), 1u);
}

TEST(ScreenTextFromUtf8, CodePage437WhereItCanAndAQuestionMarkElsewhere) {
    // A whole sequence gives one question mark however long it is: the three bytes of € and the
    // four of the emoji each become a single "?".
    const std::pair<std::string, std::string> cases[] = {
        {"plain: 12", "plain: 12"},
        {"caf\xC3\xA9 \xE2\x95\x94", "caf\x82 \xC9"}, // é and ╔ are in the code page
        {"5 \xE2\x82\xAC", "5 ?"},                    // € is not
        {"bad \xC3 byte \xFF", "bad ? byte ?"},       // cut and invalid sequences
        {"tab\there\x7F", "tab?here?"},               // controls would draw glyphs
        {"\xF0\x9F\x98\x80!", "?!"},                  // beyond the first plane
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(ScreenTextFromUtf8(text), shown) << text;
}

} // namespace
} // namespace tome::test
