#include "platform/printing/printer_stream.h"

#include "platform/files/posix_io.h"
#include "platform/printing/cups_printer.h"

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

// A device or pipe is opened at once and kept open. A file is opened for each job and closed
// at its end, so none is made before the first print and a folder removed meanwhile shows
// as a printer that is not ready instead of bytes sent to a deleted file.
class StreamPrinter : public PrinterPort {
  public:
    explicit StreamPrinter(std::string path) : path_(std::move(path)) {
        if (IsStream())
            Open();
    }
    ~StreamPrinter() override {
        if (fd_ >= 0)
            close(fd_);
    }
    StreamPrinter(const StreamPrinter&) = delete;
    StreamPrinter& operator=(const StreamPrinter&) = delete;

    bool Ready() override;
    bool BeginJob(std::string_view) override { return fd_ >= 0 || Open(); }
    bool Write(const std::uint8_t* data, std::size_t size) override {
        return fd_ >= 0 && WriteAll(fd_, data, size);
    }
    bool EndJob() override {
        if (fd_ < 0)
            return false;
        if (kind_ != Kind::File)
            return true;
        bool closed = close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

  private:
    enum class Kind { Device, Pipe, File };
    bool IsStream() const;
    bool FileCanBeWritten() const;
    bool Open();
    void DropBrokenPipe();

    std::string path_;
    int fd_ = -1;
    Kind kind_ = Kind::File;
    bool usb_ = false;
};

bool StreamPrinter::IsStream() const {
    struct stat st;
    return stat(path_.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// An existing ordinary file that may be written, or a missing one whose folder takes it.
bool StreamPrinter::FileCanBeWritten() const {
    struct stat st;
    if (stat(path_.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && access(path_.c_str(), W_OK) == 0;
    if (errno != ENOENT)
        return false;
    std::size_t slash = path_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool StreamPrinter::Open() {
    struct stat st;
    bool exists = stat(path_.c_str(), &st) == 0;
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // Without O_NONBLOCK a pipe with no reader yet would hang here.
        fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        int flags = fcntl(fd_, F_GETFL);
        if (flags >= 0)
            fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        kind_ = S_ISCHR(st.st_mode) ? Kind::Device : Kind::Pipe;
        usb_ = kind_ == Kind::Device && major(st.st_rdev) == UsbPrinterMajor;
        return true;
    }
    if (exists && !S_ISREG(st.st_mode))
        return false;
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    kind_ = Kind::File;
    return fd_ >= 0;
}

// A pipe whose reader went away takes no more bytes; open it afresh for the next reader.
void StreamPrinter::DropBrokenPipe() {
    if (fd_ < 0 || kind_ != Kind::Pipe)
        return;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLERR) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

bool StreamPrinter::Ready() {
    DropBrokenPipe();
    if (fd_ < 0 && !IsStream())
        return FileCanBeWritten();
    if (fd_ < 0 && !Open())
        return false;
    if (kind_ == Kind::Device) {
        int status = 0;
        if (ioctl(fd_, LPGETSTATUS, &status) == 0)
            return LpStatusReady(status, usb_);
    }
    return true;
}

} // namespace

bool LpStatusReady(int lpStatus, bool usbPrinter) {
    bool notBusy = usbPrinter || (lpStatus & LP_PBUSY) != 0; // the busy line is inverted
    return notBusy && (lpStatus & LP_POUTPA) == 0 && (lpStatus & LP_PSELECD) != 0 &&
           (lpStatus & LP_PERRORP) != 0; // the error line is active low
}

std::unique_ptr<PrinterPort> OpenPrinterStream(const std::string& path) {
    return std::make_unique<StreamPrinter>(path);
}

std::unique_ptr<PrinterPort> OpenSystemPrinter(std::function<SpoolerWait()> next) {
    const char* named = std::getenv("TOME_PRINTER");
    if (named != nullptr && *named != '\0')
        return OpenPrinterStream(named);
    return OpenCupsPrinter(std::move(next));
}

} // namespace tome
