// Locating the image by its marker, and POSIX file access for tome-pack.
#include "reader_file.h"

#include "document/document_image.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

std::string_view Marker() {
    return {ImageMarker, ImageMarkerSize};
}

std::string SystemFault(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::optional<std::string> FindImage(std::string_view reader, std::size_t& offset) {
    std::size_t first = reader.find(Marker());
    if (first == std::string_view::npos)
        return std::string("it holds no document image marker; is it a tome reader?");
    if (reader.find(Marker(), first + 1) != std::string_view::npos)
        return std::string("it holds the document image marker more than once");
    offset = first + ImageMarkerSize;
    if (reader.size() - offset < RawImageSize)
        return "the document image after the marker is cut short: " +
               std::to_string(reader.size() - offset) + " bytes of " + std::to_string(RawImageSize);
    return std::nullopt;
}

std::optional<std::string> WriteReader(std::string_view reader,
                                       const std::vector<std::uint8_t>& raw, std::string& output) {
    if (raw.size() != RawImageSize)
        return "the image has " + std::to_string(raw.size()) + " bytes, not " +
               std::to_string(RawImageSize);
    std::size_t offset = 0;
    if (auto fault = FindImage(reader, offset))
        return fault;
    output.assign(reader);
    std::memcpy(output.data() + offset, raw.data(), RawImageSize);
    return std::nullopt;
}

std::optional<std::string> ExtractImage(std::string_view reader, std::vector<std::uint8_t>& raw) {
    std::size_t offset = 0;
    if (auto fault = FindImage(reader, offset))
        return fault;
    const auto* start = reinterpret_cast<const std::uint8_t*>(reader.data()) + offset;
    raw.assign(start, start + RawImageSize);
    return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemFault("cannot open", path);
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return "cannot read " + path + ": it is a folder";
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::string fault = SystemFault("cannot read", path);
            close(fd);
            return fault;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return std::nullopt;
}

std::optional<std::string> FileMode(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return SystemFault("cannot read", path);
    mode = info.st_mode & 07777;
    return std::nullopt;
}

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes,
                                       mode_t mode) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string folder = FolderOf(path);
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return SystemFault("cannot create a temporary file in", folder);
    // The umask applies as it would to a file created by name.
    mode_t mask = umask(0);
    umask(mask);
    std::optional<std::string> fault;
    if (fchmod(fd, mode & ~mask & 07777) != 0)
        fault = SystemFault("cannot set the permissions of", temporary);
    for (std::size_t done = 0; !fault && done < bytes.size();) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            fault = SystemFault("cannot write", temporary);
        else
            done += static_cast<std::size_t>(wrote);
    }
    if (!fault && fsync(fd) != 0)
        fault = SystemFault("cannot write", temporary);
    if (close(fd) != 0 && !fault)
        fault = SystemFault("cannot write", temporary);
    if (!fault && rename(temporary.c_str(), path.c_str()) != 0)
        fault = SystemFault("cannot write", path);
    if (fault)
        unlink(temporary.c_str());
    return fault;
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return FolderOf(std::string(path, static_cast<std::size_t>(length)));
}

} // namespace tome
