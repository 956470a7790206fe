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
    explicit StreamPrinter(std::string path) : Path_(std::move(path)) {
        if (IsStream())
            Open();
    }
    ~StreamPrinter() override {
        if (Fd_ >= 0)
            close(Fd_);
    }
    StreamPrinter(const StreamPrinter&) = delete;
    StreamPrinter& operator=(const StreamPrinter&) = delete;

    bool Ready(const WaitCheck& wait) override;
    bool BeginJob(std::string_view) override {
        WriteEnded_ = false;
        return Fd_ >= 0 || Open();
    }
    // A write that wait ended fails the rest of the job at once.
    bool Write(const std::uint8_t* data, std::size_t size, const WaitCheck& wait) override {
        if (Fd_ < 0 || WriteEnded_)
            return false;
        WaitedWrite write = WriteWaiting(Fd_, data, size, wait);
        WriteEnded_ = write.Stopped;
        return write.Written;
    }
    bool EndJob(const WaitCheck&) override {
        bool ended = WriteEnded_;
        WriteEnded_ = false;
        if (Fd_ < 0 || ended)
            return false;
        if (Kind_ != Kind::File)
            return true;
        bool closed = close(Fd_) == 0;
        Fd_ = -1;
        return closed;
    }

  private:
    enum class Kind { Device, Pipe, File };
    bool IsStream() const;
    bool FileCanBeWritten() const;
    bool Open();
    void DropBrokenPipe();

    std::string Path_;
    int Fd_ = -1;
    bool WriteEnded_ = false; // a write of this job was ended by its wait
    Kind Kind_ = Kind::File;
    bool Usb_ = false;
};

bool StreamPrinter::IsStream() const {
    struct stat st;
    return stat(Path_.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

// An existing ordinary file that may be written, or a missing one whose folder takes it.
bool StreamPrinter::FileCanBeWritten() const {
    struct stat st;
    if (stat(Path_.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && access(Path_.c_str(), W_OK) == 0;
    if (errno != ENOENT)
        return false;
    std::size_t slash = Path_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : Path_.substr(0, slash + 1);
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool StreamPrinter::Open() {
    struct stat st;
    bool exists = stat(Path_.c_str(), &st) == 0;
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // Without O_NONBLOCK a pipe with no reader yet would hang here.
        Fd_ = open(Path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd_ < 0)
            return false;
        int flags = fcntl(Fd_, F_GETFL);
        if (flags >= 0)
            fcntl(Fd_, F_SETFL, flags & ~O_NONBLOCK);
        Kind_ = S_ISCHR(st.st_mode) ? Kind::Device : Kind::Pipe;
        Usb_ = Kind_ == Kind::Device && major(st.st_rdev) == UsbPrinterMajor;
        return true;
    }
    if (exists && !S_ISREG(st.st_mode))
        return false;
    Fd_ = open(Path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    Kind_ = Kind::File;
    return Fd_ >= 0;
}

// A pipe whose reader went away takes no more bytes; open it afresh for the next reader.
void StreamPrinter::DropBrokenPipe() {
    if (Fd_ < 0 || Kind_ != Kind::Pipe)
        return;
    pollfd p{Fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLERR) != 0) {
        close(Fd_);
        Fd_ = -1;
    }
}

bool StreamPrinter::Ready(const WaitCheck&) {
    DropBrokenPipe();
    if (Fd_ < 0 && !IsStream())
        return FileCanBeWritten();
    if (Fd_ < 0 && !Open())
        return false;
    if (Kind_ == Kind::Device) {
        int status = 0;
        if (ioctl(Fd_, LPGETSTATUS, &status) == 0)
            return LpStatusReady(status, Usb_);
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

std::unique_ptr<PrinterPort> OpenSystemPrinter() {
    const char* named = std::getenv("TOME_PRINTER");
    if (named != nullptr && *named != '\0')
        return OpenPrinterStream(named);
    return OpenCupsPrinter();
}

} // namespace tome
