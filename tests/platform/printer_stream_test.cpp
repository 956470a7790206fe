#include "platform/files/posix_file_system.h"
#include "platform/printing/printer_stream.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome::test {
namespace {

bool Send(PrinterPort& printer, const std::string& bytes, const WaitCheck& wait = {}) {
    return printer.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), wait);
}

bool WriteToFile(PosixFileSystem& files, FileHandle file, const std::string& bytes,
                 const WaitCheck& wait) {
    return files.WriteFile(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                           wait);
}

// Reads until read returns 0 or fails. The descriptor must be non-blocking: while a writer still
// holds the pipe open, an empty pipe then gives an error that ends the loop, where a blocking read
// would wait forever.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

TEST(PrinterStream, OrdinaryFileTakesJobAfterJob) {
    ScratchFolder dir;
    std::string path = dir.Path("printer.out");
    auto printer = OpenPrinterStream(path);
    EXPECT_TRUE(printer->Ready({}));
    for (const char* job : {"first\f", "second\f"}) {
        ASSERT_TRUE(printer->BeginJob("title"));
        ASSERT_TRUE(Send(*printer, job));
        ASSERT_TRUE(printer->EndJob({}));
    }
    EXPECT_EQ(ReadWhole(path), "first\fsecond\f");
    auto again = OpenPrinterStream(path);
    ASSERT_TRUE(again->BeginJob("title"));
    Send(*again, std::string("\0\x1a", 2));
    ASSERT_TRUE(again->EndJob({}));
    EXPECT_EQ(ReadWhole(path), std::string("first\fsecond\f\0\x1a", 15)) << "appended";
}

// The file is made at the first print, not before; once its folder is gone the printer is
// not ready, rather than taking bytes into a deleted file.
TEST(PrinterStream, FileIsMadeAtTheFirstJobAndAFolderRemovedIsNoticed) {
    ScratchFolder dir;
    std::string folder = dir.Path("spool");
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/printer.out";
    auto printer = OpenPrinterStream(path);
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "nothing printed yet";
    EXPECT_TRUE(printer->Ready({}));
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "asking is not printing";
    ASSERT_TRUE(printer->BeginJob("title"));
    ASSERT_TRUE(Send(*printer, "one"));
    ASSERT_TRUE(printer->EndJob({}));
    EXPECT_EQ(ReadWhole(path), "one");

    unlink(path.c_str());
    rmdir(folder.c_str());
    EXPECT_FALSE(printer->Ready({}));
    EXPECT_FALSE(printer->BeginJob("title"));
    EXPECT_FALSE(Send(*printer, "lost"));
}

TEST(PrinterStream, NamedPipeReadyOnlyWithAReaderAndNoDeathWhenItLeaves) {
    ScratchFolder dir;
    std::string path = dir.Path("printer.fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto printer = OpenPrinterStream(path);
    EXPECT_FALSE(printer->Ready({})) << "no reader yet";

    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(printer->Ready({}));
    ASSERT_TRUE(Send(*printer, "\x1b"
                               "E bytes\r\n"));
    EXPECT_EQ(Drain(reader), "\x1b"
                             "E bytes\r\n");
    close(reader);

    // The reader went away: the write fails with EPIPE instead of ending the program.
    EXPECT_FALSE(Send(*printer, "lost"));
    EXPECT_FALSE(printer->Ready({}));

    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_TRUE(printer->Ready({})) << "a new reader is found";
    EXPECT_TRUE(Send(*printer, "again"));
    EXPECT_EQ(Drain(reader), "again");
    close(reader);
}

// A named pipe whose reader stops taking bytes, written by P (TOME_PRINTER) and by T: the
// write waits only until the wait sees Esc, queued here before it starts, and then fails.
// The printer's job fails with it, its later writes at once.
TEST(StalledPipe, EscEndsTheWriteOfThePrinterAndOfT) {
    struct Case {
        const char* Name;
        // Writes bytes through the port to the pipe at path, ending the job (printer) or the
        // file (T) after it; true when everything succeeded.
        std::function<bool(const std::string& path, const std::string& bytes, const WaitCheck&)>
            Write;
    };
    const Case cases[] = {
        {"the printer stream",
         [](const std::string& path, const std::string& bytes, const WaitCheck& wait) {
             auto printer = OpenPrinterStream(path);
             EXPECT_TRUE(printer->BeginJob("guide"));
             bool sent = Send(*printer, bytes, wait);
             EXPECT_EQ(Send(*printer, "more", wait), sent) << "after a failed one, writes fail";
             bool ended = printer->EndJob(wait);
             EXPECT_TRUE(printer->BeginJob("next")) << "the next job starts afresh";
             EXPECT_TRUE(printer->EndJob(wait));
             return sent && ended;
         }},
        {"T into the pipe",
         [](const std::string& path, const std::string& bytes, const WaitCheck& wait) {
             PosixFileSystem files;
             FileHandle file = files.OpenInPlace(path);
             EXPECT_NE(file, NoFile);
             bool written = WriteToFile(files, file, bytes, wait);
             files.DiscardFile(file);
             return written;
         }},
    };
    const std::string bytes(1 << 20, 'x'); // far more than a pipe holds
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScratchFolder dir;
        std::string path = dir.Path("printer.fifo");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK); // never reads
        ASSERT_GE(reader, 0);
        unsigned asked = 0;
        WaitCheck esc = [&asked] {
            ++asked;
            return PortWait::GiveUp;
        };
        EXPECT_FALSE(c.Write(path, bytes, esc));
        EXPECT_EQ(asked, 1U) << "asked once the pipe was full, and never again";
        // With a reader that takes everything, the same write gets through asking nothing.
        asked = 0;
        close(reader);
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_TRUE(c.Write(path, "short", esc));
        EXPECT_EQ(asked, 0U);
        close(reader);
    }
}

TEST(PrinterStream, CharacterDeviceWithoutPrinterStatusIsReadyWhenOpen) {
    auto printer = OpenPrinterStream("/dev/null");
    EXPECT_TRUE(printer->Ready({}));
    EXPECT_TRUE(Send(*printer, "x"));
}

TEST(PrinterStream, NothingToWriteTo) {
    ScratchFolder dir;
    auto folder = OpenPrinterStream(dir.Root);
    EXPECT_FALSE(folder->Ready({}));
    EXPECT_FALSE(Send(*folder, "x"));
    auto missingFolder = OpenPrinterStream(dir.Path("no/such/file"));
    EXPECT_FALSE(missingFolder->Ready({}));
    EXPECT_FALSE(missingFolder->BeginJob("t"));
}

TEST(LpStatusReady, ReadyOnlyNotBusySelectedWithPaperAndNoError) {
    struct Case {
        int Lp;
        bool Usb;
        bool Ready;
    };
    const Case cases[] = {
        {0xD8, false, true},         // not busy, acknowledge, selected, error line high
        {0x98, false, true},         // not busy, selected, error line high
        {0x58, false, false},        // busy
        {0x98 | 0x20, false, false}, // paper out
        {0x90, false, false},        // error line low: I/O error
        {0x88, false, false},        // not selected
        {0x18, false, false},        // busy, selected
        {0x08, false, false},        // nothing but the error line high
        {0xF7, false, false},        // every line but the error line: paper out, error
        {0x18, true, true},          // a USB printer has no busy line
        {0x10, true, false},         // USB: error
        {0xDF, false, true},         // the low bits are not status lines
        {0x9F, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LpStatusReady(c.Lp, c.Usb), c.Ready) << c.Lp << " " << c.Usb;
}

TEST(OpenSystemPrinter, TomePrinterNamesTheStream) {
    ScratchFolder dir;
    std::string path = dir.Path("out.prn");
    setenv("TOME_PRINTER", path.c_str(), 1);
    auto printer = OpenSystemPrinter();
    unsetenv("TOME_PRINTER");
    EXPECT_TRUE(printer->Ready({}));
    ASSERT_TRUE(printer->BeginJob("title"));
    Send(*printer, "abc");
    ASSERT_TRUE(printer->EndJob({}));
    EXPECT_EQ(ReadWhole(path), "abc");
}

TEST(OpenSystemPrinter, NoSpoolerIsNotReady) {
    ScratchFolder dir;
    unsetenv("TOME_PRINTER");
    setenv("CUPS_SERVER", dir.Path("no-such.sock").c_str(), 1);
    auto printer = OpenSystemPrinter();
    EXPECT_FALSE(printer->Ready({}));
    // A job started all the same fails: lp finds no spooler to hand it to.
    printer->BeginJob("t");
    Send(*printer, "x");
    EXPECT_FALSE(printer->EndJob({}));
    unsetenv("CUPS_SERVER");
}

} // namespace
} // namespace tome::test
