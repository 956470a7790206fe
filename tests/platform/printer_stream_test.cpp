#include "platform/printing/printer_stream.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome::test {
namespace {

bool Send(PrinterPort& printer, const std::string& bytes) {
    return printer.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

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
    EXPECT_EQ(printer->Status(), printer_status::Ready);
    for (const char* job : {"first\f", "second\f"}) {
        ASSERT_TRUE(printer->BeginJob("title"));
        ASSERT_TRUE(Send(*printer, job));
        ASSERT_TRUE(printer->EndJob());
    }
    EXPECT_EQ(ReadWhole(path), "first\fsecond\f");
    auto again = OpenPrinterStream(path);
    ASSERT_TRUE(again->BeginJob("title"));
    Send(*again, std::string("\0\x1a", 2));
    ASSERT_TRUE(again->EndJob());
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
    EXPECT_EQ(printer->Status(), printer_status::Ready);
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "asking is not printing";
    ASSERT_TRUE(printer->BeginJob("title"));
    ASSERT_TRUE(Send(*printer, "one"));
    ASSERT_TRUE(printer->EndJob());
    EXPECT_EQ(ReadWhole(path), "one");

    unlink(path.c_str());
    rmdir(folder.c_str());
    EXPECT_EQ(printer->Status(), printer_status::Offline);
    EXPECT_FALSE(printer->BeginJob("title"));
    EXPECT_FALSE(Send(*printer, "lost"));
}

TEST(PrinterStream, NamedPipeReadyOnlyWithAReaderAndNoDeathWhenItLeaves) {
    ScratchFolder dir;
    std::string path = dir.Path("printer.fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    auto printer = OpenPrinterStream(path);
    EXPECT_EQ(printer->Status(), printer_status::Offline) << "no reader yet";

    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printer->Status(), printer_status::Ready);
    ASSERT_TRUE(Send(*printer, "\x1b"
                               "E bytes\r\n"));
    EXPECT_EQ(Drain(reader), "\x1b"
                             "E bytes\r\n");
    close(reader);

    // The reader went away: the write fails with EPIPE instead of ending the program.
    EXPECT_FALSE(Send(*printer, "lost"));
    EXPECT_EQ(printer->Status(), printer_status::Offline);

    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(printer->Status(), printer_status::Ready) << "a new reader is found";
    EXPECT_TRUE(Send(*printer, "again"));
    EXPECT_EQ(Drain(reader), "again");
    close(reader);
}

TEST(PrinterStream, CharacterDeviceWithoutPrinterStatusIsReadyWhenOpen) {
    auto printer = OpenPrinterStream("/dev/null");
    EXPECT_EQ(printer->Status(), printer_status::Ready);
    EXPECT_TRUE(Send(*printer, "x"));
}

TEST(PrinterStream, NothingToWriteTo) {
    ScratchFolder dir;
    auto folder = OpenPrinterStream(dir.path);
    EXPECT_EQ(folder->Status(), printer_status::Offline);
    EXPECT_FALSE(Send(*folder, "x"));
    auto missingFolder = OpenPrinterStream(dir.Path("no/such/file"));
    EXPECT_EQ(missingFolder->Status(), printer_status::Offline);
    EXPECT_FALSE(missingFolder->BeginJob("t"));
}

TEST(PortStatusFromLp, LinesAsThePcPortReportsThem) {
    struct Case {
        int lp;
        bool usb;
        std::uint8_t status;
    };
    const Case cases[] = {
        {0xD8, false, 0xD0},        // not busy, acknowledge, selected, error line high: ready
        {0x58, false, 0x50},        // busy
        {0x98 | 0x20, false, 0xB0}, // paper out
        {0x90, false, 0x98},        // error line low: I/O error
        {0x18, true, 0x90},         // a USB printer has no busy line
        {0x10, true, 0x98},         // USB: error
        {0xDF, false, 0xD0},        // the low bits are not status lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortStatusFromLp(c.lp, c.usb), c.status) << c.lp;
}

TEST(OpenSystemPrinter, TomePrinterNamesTheStream) {
    ScratchFolder dir;
    std::string path = dir.Path("out.prn");
    setenv("TOME_PRINTER", path.c_str(), 1);
    auto printer = OpenSystemPrinter();
    unsetenv("TOME_PRINTER");
    EXPECT_EQ(printer->Status(), printer_status::Ready);
    ASSERT_TRUE(printer->BeginJob("title"));
    Send(*printer, "abc");
    ASSERT_TRUE(printer->EndJob());
    EXPECT_EQ(ReadWhole(path), "abc");
}

TEST(OpenSystemPrinter, NoSpoolerIsNotReady) {
    ScratchFolder dir;
    unsetenv("TOME_PRINTER");
    setenv("CUPS_SERVER", dir.Path("no-such.sock").c_str(), 1);
    auto printer = OpenSystemPrinter();
    EXPECT_EQ(printer->Status(), printer_status::Offline);
    // A job started all the same fails: lp finds no spooler to hand it to.
    printer->BeginJob("t");
    Send(*printer, "x");
    EXPECT_FALSE(printer->EndJob());
    unsetenv("CUPS_SERVER");
}

} // namespace
} // namespace tome::test
