// Reading the wide image of a reader file with pread(2): the trailer, then the image.
#include "platform/files/own_wide_image.h"

#include "packing/wide_reader_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

CarriedWideImage Fault(CarriedWide status, std::string what) {
    CarriedWideImage carried;
    carried.Status = status;
    carried.Fault = std::move(what);
    return carried;
}

// Reads size bytes at offset into data, going on after interrupts and short reads; a fault
// when the file ends first or the read fails.
std::optional<std::string> ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
    // pread takes its own offset and leaves the descriptor's file position alone, so calls that
    // share a descriptor do not disturb each other. For 10 bytes at offset 100, a first read of 4
    // is followed by one for 6 at 104. A size of 0 reads nothing and succeeds.
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::string("it cannot be read: ") + std::strerror(errno);
        // Zero with bytes still wanted means the end of the file; without this return the loop
        // would never end.
        if (got == 0)
            return std::string("it is cut short: it changed while it was read");
        done += static_cast<std::size_t>(got);
    }
    return std::nullopt;
}

// Closes a descriptor when it goes.
struct OpenFile {
    // -1 stands for nothing open, so a failed open leaves nothing to close.
    int Fd = -1;
    ~OpenFile() {
        if (Fd >= 0)
            close(Fd);
    }
};

} // namespace

namespace {

// The reader file at path, open, and where its trailer puts the wide image; Status None (no
// trailer), Damaged or Unreadable with Fault otherwise.
struct CarriedPlace {
    // Offset and Bytes count only with Found; in every other outcome File is null and the
    // descriptor is already closed.
    CarriedWide Status = CarriedWide::None;
    std::string Fault;
    std::shared_ptr<OpenFile> File;
    std::uint64_t Offset = 0;
    std::size_t Bytes = 0;
};

CarriedPlace FindCarried(const std::string& path) {
    auto fault = [](CarriedWide status, std::string what) {
        return CarriedPlace{status, std::move(what), nullptr, 0, 0};
    };
    auto file = std::make_shared<OpenFile>();
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting forever, so that the check
    // for an ordinary file below is reached.
    file->Fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (file->Fd < 0)
        return fault(CarriedWide::Unreadable,
                     std::string("it cannot be read: ") + std::strerror(errno));
    struct stat info {};
    if (fstat(file->Fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fault(CarriedWide::Unreadable, "it is no ordinary file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file shorter than a trailer carries none, which is no fault: the default Status is None.
    // The check must come before the subtraction below, which is unsigned and would wrap.
    if (size < WideTrailerSize)
        return {};
    std::string tail(WideTrailerSize, '\0');
    if (auto why = ReadAt(file->Fd, tail.data(), tail.size(), size - WideTrailerSize))
        return fault(CarriedWide::Unreadable, *why);
    WideTrailerRead read = ReadWideTrailer(tail, size);
    if (read.Fault)
        return fault(CarriedWide::Damaged, *read.Fault);
    if (!read.Trailer)
        return {};
    // ReadWideTrailer has bounded the image by MaxWideImageBytes and the file's size.
    return {CarriedWide::Found,
            {},
            std::move(file),
            read.Trailer->ImageOffset,
            static_cast<std::size_t>(read.Trailer->ImageBytes)};
}

} // namespace

// Reads the whole image into memory at once. When the read fails, the partly filled buffer is
// dropped and the outcome holds only the status and the fault.
CarriedWideImage ReadCarriedWideImage(const std::string& path) {
    CarriedPlace place = FindCarried(path);
    if (place.Status != CarriedWide::Found)
        return Fault(place.Status, std::move(place.Fault));
    CarriedWideImage carried;
    carried.Bytes.resize(place.Bytes);
    if (auto fault =
            ReadAt(place.File->Fd, carried.Bytes.data(), carried.Bytes.size(), place.Offset))
        return Fault(CarriedWide::Unreadable, *fault);
    carried.Status = CarriedWide::Found;
    return carried;
}

// The kernel's link to the running executable, which works whatever name or folder the program was
// started from.
CarriedWideImage ReadOwnWideImage() {
    return ReadCarriedWideImage("/proc/self/exe");
}

// Unlike ReadOwnWideImage, reads only the head now; a frame's bytes are read when the fetch below
// is called for it.
CarriedWideText OpenOwnWideImage() {
    auto fault = [](CarriedWide status, std::string what) {
        CarriedWideText carried;
        carried.Status = status;
        carried.Fault = std::move(what);
        return carried;
    };
    CarriedPlace place = FindCarried("/proc/self/exe");
    if (place.Status != CarriedWide::Found)
        return fault(place.Status, std::move(place.Fault));
    // The header says how long the head is.
    const std::shared_ptr<OpenFile> file = place.File;
    const std::uint64_t offset = place.Offset;
    // An image shorter than a header is read only to its own end, never into the trailer or past
    // it.
    std::vector<std::uint8_t> head(std::min<std::size_t>(WideHeaderSize, place.Bytes));
    if (auto why = ReadAt(file->Fd, head.data(), head.size(), offset))
        return fault(CarriedWide::Unreadable, *why);
    // A head length beyond the image is not read, so a damaged header cannot size the buffer;
    // OpenWideImageHead then gets just the first bytes. Were the header 32 bytes and the head 100,
    // the second read would take 68 bytes at offset + 32.
    if (std::optional<std::size_t> headBytes = WideHeadBytes(head);
        headBytes && *headBytes <= place.Bytes) {
        std::size_t had = head.size();
        head.resize(*headBytes);
        if (auto why = ReadAt(file->Fd, head.data() + had, head.size() - had, offset + had))
            return fault(CarriedWide::Unreadable, *why);
    }
    // Holds file by value, so the descriptor stays open after this function returns and closes
    // with the last copy of the fetch. A frame's Offset counts from the image's start, hence the
    // sum.
    WideFrameCache::Fetch fetch = [file, offset](const WideFrame& frame,
                                                 std::vector<std::uint8_t>& bytes) {
        bytes.resize(frame.CompressedBytes);
        return ReadAt(file->Fd, bytes.data(), bytes.size(), offset + frame.Offset);
    };
    WideTextRead opened = OpenWideImageHead(std::move(head), place.Bytes, std::move(fetch));
    if (!opened.Text)
        return fault(CarriedWide::Damaged, WideProblemMessage(opened.Problem));
    CarriedWideText carried;
    carried.Status = CarriedWide::Found;
    carried.Text = std::move(opened.Text);
    return carried;
}

} // namespace tome
