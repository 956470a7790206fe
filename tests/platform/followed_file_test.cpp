#include "document/document_image.h"
#include "packing/document_file.h"
#include "platform/files/followed_file.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <poll.h>

namespace tome::test {
namespace {

bool Readable(int fd) {
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, 2000) == 1;
}

std::string TitleOf(const FollowNews& news) {
    return std::string(Title(news.Image));
}

// Starts following path, written with text first.
void Follow(FollowedFile& followed, const std::string& path, const std::string& text) {
    WriteWhole(path, text);
    DocumentFile first = ReadDocumentFile(path, text);
    ASSERT_FALSE(first.Fault) << *first.Fault;
    ASSERT_FALSE(followed.Start(path, std::move(first.Raw)));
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
    EXPECT_EQ(news.Fault, path + ": no such file");
}

TEST(ScreenTextFromUtf8, CodePage437WhereItCanAndAQuestionMarkElsewhere) {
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
