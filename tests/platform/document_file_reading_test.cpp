#include "platform/files/document_file_reading.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome::test {
namespace {

TEST(ReadDocumentBytes, AnOrdinaryFileIsReadWhole) {
    ScratchFolder folder;
    std::string text(200000, 'x');
    WriteWhole(folder.Path("doc"), text, 0); // no bits at all: root still reads it
    if (geteuid() != 0)
        chmod(folder.Path("doc").c_str(), 0444);
    FileBytes file = ReadDocumentBytes(folder.Path("doc"), 1 << 20);
    EXPECT_EQ(file.Status, FileReading::Read) << file.Fault;
    EXPECT_EQ(file.Bytes, text);
}

TEST(ReadDocumentBytes, ANameThatNamesNothingIsMissing) {
    ScratchFolder folder;
    WriteWhole(folder.Path("file"), "text");
    for (const std::string& path : {folder.Path("absent"), folder.Path("file") + "/below"}) {
        FileBytes file = ReadDocumentBytes(path, 1 << 20);
        EXPECT_EQ(file.Status, FileReading::Missing) << path;
        EXPECT_EQ(file.Fault, "tome: " + path + ": no such file");
    }
}

// Nothing but an ordinary file is opened: a pipe would wait for a writer, a device would
// give bytes for ever (or act on being opened), a folder has no bytes.
TEST(ReadDocumentBytes, WhatIsNoOrdinaryFileIsRefusedUnopened) {
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {folder.Root, "is a folder, not a document"},
        {folder.Path("pipe"), "is a named pipe, not a document file"},
        {"/dev/zero", "is a device, not a document file"},
        {folder.Path("loop"), "cannot be read: Too many levels of symbolic links"},
    };
    for (const auto& [path, what] : cases) {
        FileBytes file = ReadDocumentBytes(path, 1 << 20);
        EXPECT_EQ(file.Status, FileReading::Refused) << path;
        EXPECT_EQ(file.Fault, "tome: " + path + ": " + what);
        EXPECT_TRUE(file.Bytes.empty()) << path;
    }
    // The pipe was never opened: a writer finds no reader at the other end.
    int writer = open(folder.Path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_EQ(writer, -1);
    EXPECT_EQ(errno, ENXIO);
}

TEST(ReadDocumentBytes, AnUnreadableFileIsRefused) {
    ScratchFolder folder;
    WriteWhole(folder.Path("secret"), "text", 0);
    AsOrdinaryUser ordinary;
    FileBytes file = ReadDocumentBytes(folder.Path("secret"), 1 << 20);
    EXPECT_EQ(file.Status, FileReading::Refused);
    EXPECT_EQ(file.Fault, "tome: " + folder.Path("secret") + ": cannot be read: Permission denied");
}

// A file larger than the limit is refused by its size: a sparse file of 64 MiB and one
// byte would take a while to read and holds nothing.
TEST(ReadDocumentBytes, AFileTooLargeIsRefusedByItsSize) {
    ScratchFolder folder;
    std::string path = folder.Path("huge");
    WriteWhole(path, "");
    ASSERT_EQ(truncate(path.c_str(), (64 << 20) + 1), 0);
    FileBytes file = ReadDocumentBytes(path, 64u << 20);
    EXPECT_EQ(file.Status, FileReading::Refused);
    EXPECT_EQ(file.Fault, "tome: " + path +
                              ": is too large for a document: 67,108,865 bytes, where a tome "
                              "reader or source has at most 67,108,864");
    EXPECT_EQ(ReadDocumentBytes(path, (64u << 20) + 1).Status, FileReading::Read);
}

} // namespace
} // namespace tome::test
