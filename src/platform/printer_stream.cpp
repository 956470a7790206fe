/*
 * Sends print bytes to a path, be it a character device, a pipe or an ordinary file, or hands over
 * to CUPS when the environment names no path. The path is opened on construction; while that fails
 * fd_ stays -1, and Status and BeginJob each try again, whereas Write just fails. EndJob leaves
 * the descriptor open, so later jobs go on through it.
 */
#include "platform/printer_stream.h"

#include "platform/cups_printer.h"
#include "platform/posix_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tome {

namespace {

// The character-device major number of USB printers (usblp); parallel ones (lp) have 6.
constexpr unsigned UsbPrinterMajor = 180;

class StreamPrinter : public PrinterPort {
  public:
    explicit StreamPrinter(std::string path) : path_(std::move(path)) { Open(); }
    ~StreamPrinter() override {
        if (fd_ >= 0)
            close(fd_);
    }
    StreamPrinter(const StreamPrinter&) = delete;
    StreamPrinter& operator=(const StreamPrinter&) = delete;

    std::uint8_t Status() override;
    bool BeginJob(std::string_view) override { return fd_ >= 0 || Open(); }
    bool Write(const std::uint8_t* data, std::size_t size) override {
        return fd_ >= 0 && WriteAll(fd_, data, size);
    }
    bool EndJob() override { return fd_ >= 0; }

  private:
    enum class Kind { Device, Pipe, File };
    bool Open();
    void DropBrokenPipe();

    std::string path_;
    int fd_ = -1;
    Kind kind_ = Kind::File;
    bool usb_ = false;
};

bool StreamPrinter::Open() {
    struct stat st;
    bool exists = stat(path_.c_str(), &st) == 0;
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // Without O_NONBLOCK a pipe with no reader yet would hang here.
        fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        // Blocking again from here on: WriteAll takes EAGAIN as a failure, so a full pipe or a
        // slow printer would otherwise end the write.
        int flags = fcntl(fd_, F_GETFL);
        if (flags >= 0)
            fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        kind_ = S_ISCHR(st.st_mode) ? Kind::Device : Kind::Pipe;
        usb_ = kind_ == Kind::Device && major(st.st_rdev) == UsbPrinterMajor;
        return true;
    }
    if (exists && !S_ISREG(st.st_mode))
        return false;
    // Appending keeps what the file already holds; a missing one is created here, as early as
    // construction.
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    kind_ = Kind::File;
    return fd_ >= 0;
}

// A pipe whose reader went away takes no more bytes; open it afresh for the next reader.
void StreamPrinter::DropBrokenPipe() {
    if (fd_ < 0 || kind_ != Kind::Pipe)
        return;
    pollfd p{fd_, POLLOUT, 0};
    // The zero timeout only looks; POLLERR on a pipe's write end means its last reader has closed.
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLERR) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

std::uint8_t StreamPrinter::Status() {
    DropBrokenPipe();
    if (fd_ < 0 && !Open())
        return printer_status::Offline;
    if (kind_ == Kind::Device) {
        int status = 0;
        // A device that does not answer this query counts as ready, as pipes and files do.
        if (ioctl(fd_, LPGETSTATUS, &status) == 0)
            return PortStatusFromLp(status, usb_);
    }
    return printer_status::Ready;
}

} // namespace

std::uint8_t PortStatusFromLp(int lpStatus, bool usbPrinter) {
    // Keeps the upper five bits and flips the error line, which is active low: 0xDF becomes 0xD8,
    // then 0xD0.
    auto status = static_cast<std::uint8_t>((lpStatus & 0xF8) ^ LP_PERRORP);
    if (usbPrinter)
        status |= printer_status::NotBusy;
    return status;
}

std::unique_ptr<PrinterPort> OpenPrinterStream(const std::string& path) {
    return std::make_unique<StreamPrinter>(path);
}

std::unique_ptr<PrinterPort> OpenSystemPrinter() {
    const char* named = std::getenv("TOME_PRINTER");
    // An empty value counts as unset.
    if (named != nullptr && *named != '\0')
        return OpenPrinterStream(named);
    return OpenCupsPrinter();
}

} // namespace tome
