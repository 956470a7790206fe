// A document file is read with read(2) into memory: the bytes are data, nothing else.
#include "platform/files/document_file_reading.h"

#include "packing/source_reader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

FileBytes Refused(const std::string& path, std::string_view what) {
    FileBytes file;
    file.Status = FileReading::Refused;
    file.Fault = "tome: " + path + ": ";
    file.Fault.append(what);
    return file;
}

std::string_view KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a folder, not a document";
    if (S_ISFIFO(mode))
        return "is a named pipe, not a document file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a document file";
    if (S_ISSOCK(mode))
        return "is a socket, not a document file";
    return "is no ordinary file";
}

FileBytes TooLarge(const std::string& path, std::uintmax_t size, std::size_t limit) {
    return Refused(path,
                   "is too large for a document: " + GroupedNumber(static_cast<std::size_t>(size)) +
                       " bytes, where a tome reader or source has at most " + GroupedNumber(limit));
}

} // namespace

FileBytes ReadDocumentBytes(const std::string& path, std::size_t limit) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            FileBytes file;
            file.Status = FileReading::Missing;
            file.Fault = "tome: " + path + ": no such file";
            return file;
        }
        return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        return Refused(path, KindOf(info.st_mode));
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return TooLarge(path, static_cast<std::uintmax_t>(info.st_size), limit);
    // O_NONBLOCK: should the name be swapped for a pipe meanwhile, the open does not wait
    // for a writer; the check after it refuses the pipe.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Refused(path, std::string("cannot be read: ") + std::strerror(errno));
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return Refused(path, KindOf(info.st_mode));
    }
    FileBytes file;
    file.Bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        // A file that grows while it is read is cut off one byte past the limit.
        std::size_t room = limit + 1 - file.Bytes.size();
        ssize_t got = read(fd, buffer, std::min(sizeof buffer, room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            close(fd);
            return Refused(path, std::string("cannot be read: ") + std::strerror(error));
        }
        if (got == 0)
            break;
        file.Bytes.append(buffer, static_cast<std::size_t>(got));
        if (file.Bytes.size() > limit) {
            close(fd);
            return TooLarge(path, file.Bytes.size(), limit);
        }
    }
    close(fd);
    return file;
}

} // namespace tome
