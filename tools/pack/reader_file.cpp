// Locating the image by its marker, and POSIX file access for tome-pack.
#include "reader_file.h"

#include "document/document_image.h"
#include "source_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

// tome-pack keeps the marker scrambled, so that its own file does not hold it and cannot be
// taken for a reader; the volatile key keeps the compiler from storing the plain marker.
constexpr std::uint8_t MarkerKey = 0x5A;

struct ScrambledMarker {
    std::uint8_t bytes[ImageMarkerSize];
};

constexpr ScrambledMarker ScrambleMarker() {
    ScrambledMarker scrambled{};
    for (std::size_t i = 0; i < ImageMarkerSize; ++i)
        scrambled.bytes[i] = static_cast<std::uint8_t>(ImageMarker[i] ^ MarkerKey);
    return scrambled;
}

constexpr ScrambledMarker Scrambled = ScrambleMarker();

std::string Marker() {
    volatile std::uint8_t key = MarkerKey;
    std::string marker(ImageMarkerSize, '\0');
    for (std::size_t i = 0; i < ImageMarkerSize; ++i)
        marker[i] = static_cast<char>(Scrambled.bytes[i] ^ key);
    return marker;
}

struct FileRange {
    std::size_t offset;
    std::size_t size;
};

template <typename T> T ReadLittle(std::string_view file, std::size_t at) {
    T value = 0;
    for (std::size_t k = sizeof(T); k-- > 0;)
        value = static_cast<T>((value << 8) | static_cast<std::uint8_t>(file[at + k]));
    return value;
}

// Where the marker is looked for. In an ELF program the image lives in initialised, writable
// data, so only the loaded, writable segments count: the compiler's debug information holds
// copies of the marker's value that must not be taken for the image. Any other file is
// searched whole.
struct SearchPlan {
    std::vector<FileRange> ranges;  // where the marker may stand
    std::vector<FileRange> headers; // what must not change: the ELF and program headers
};

SearchPlan SearchRanges(std::string_view file) {
    SearchPlan whole = {{{0, file.size()}}, {}};
    if (file.size() < 6 ||
        !file.starts_with("\x7F"
                          "ELF") ||
        (file[4] != 1 && file[4] != 2) || file[5] != 1) // 32 or 64 bits, little-endian
        return whole;
    bool wide = file[4] == 2;
    // The header ends after the program header count: 52 bytes for 32 bits, 64 for 64.
    if (file.size() < (wide ? 64u : 52u))
        return whole;
    std::uint64_t tableAt =
        wide ? ReadLittle<std::uint64_t>(file, 0x20) : ReadLittle<std::uint32_t>(file, 0x1C);
    std::uint16_t entrySize = ReadLittle<std::uint16_t>(file, wide ? 0x36 : 0x2A);
    std::uint16_t entries = ReadLittle<std::uint16_t>(file, wide ? 0x38 : 0x2C);
    std::size_t needed = wide ? 56 : 32;
    if (entries == 0 || entrySize < needed || tableAt > file.size() ||
        (file.size() - tableAt) / entrySize < entries)
        return whole;
    constexpr std::uint32_t Loaded = 1;   // PT_LOAD
    constexpr std::uint32_t Writable = 2; // PF_W
    SearchPlan plan;
    plan.headers = {{0, wide ? 64u : 52u},
                    {static_cast<std::size_t>(tableAt), std::size_t{entries} * entrySize}};
    std::vector<FileRange>& ranges = plan.ranges;
    for (std::size_t k = 0; k < entries; ++k) {
        std::size_t entry = static_cast<std::size_t>(tableAt) + k * entrySize;
        std::uint32_t type = ReadLittle<std::uint32_t>(file, entry);
        std::uint32_t flags = ReadLittle<std::uint32_t>(file, entry + (wide ? 4 : 24));
        std::uint64_t at = wide ? ReadLittle<std::uint64_t>(file, entry + 8)
                                : ReadLittle<std::uint32_t>(file, entry + 4);
        std::uint64_t size = wide ? ReadLittle<std::uint64_t>(file, entry + 32)
                                  : ReadLittle<std::uint32_t>(file, entry + 16);
        if (type != Loaded || !(flags & Writable) || at > file.size())
            continue;
        ranges.push_back(
            {static_cast<std::size_t>(at),
             static_cast<std::size_t>(std::min<std::uint64_t>(size, file.size() - at))});
    }
    return plan;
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

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no ordinary file";
}

// The temporary file a signal must remove. A handler may use only what is set up before the
// signal comes, so the path waits in a fixed buffer; this is the one state tome-pack keeps
// outside its calls.
struct SignalTemporary {
    char path[PATH_MAX] = {};
    volatile std::sig_atomic_t set = 0;
};
SignalTemporary signalTemporary;

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (signalTemporary.set)
        unlink(signalTemporary.path);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

TemporaryGuard::TemporaryGuard() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (int signal : CleanupSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(CleanupSignals); ++i) {
        struct sigaction old {};
        installed_[i] = sigaction(CleanupSignals[i], nullptr, &old) == 0 &&
                        old.sa_handler != SIG_IGN &&
                        sigaction(CleanupSignals[i], &action, &saved_[i]) == 0;
    }
}

TemporaryGuard::~TemporaryGuard() {
    Forget();
    for (std::size_t i = 0; i < std::size(CleanupSignals); ++i)
        if (installed_[i])
            sigaction(CleanupSignals[i], &saved_[i], nullptr);
}

void TemporaryGuard::Watch(const std::string& path) {
    if (path.size() >= sizeof signalTemporary.path)
        return;
    signalTemporary.set = 0;
    std::memcpy(signalTemporary.path, path.c_str(), path.size() + 1);
    signalTemporary.set = 1;
}

void TemporaryGuard::Forget() {
    signalTemporary.set = 0;
}

std::optional<std::string> FindImage(std::string_view reader, std::size_t& offset) {
    std::string marker = Marker();
    std::size_t found = 0;
    FileRange where{};
    SearchPlan plan = SearchRanges(reader);
    for (FileRange range : plan.ranges) {
        std::string_view part = reader.substr(range.offset, range.size);
        for (std::size_t at = part.find(marker); at != std::string_view::npos;
             at = part.find(marker, at + 1)) {
            // The document's own bytes, inside the image after the first marker, may hold
            // the marker's text; only a copy outside the image makes the place unclear.
            std::size_t start = range.offset + at;
            if (found > 0 && start >= offset && start - offset < RawImageSize)
                continue;
            if (++found == 1) {
                offset = start + ImageMarkerSize;
                where = range;
            }
        }
    }
    if (found == 0)
        return std::string("it holds no document image marker; is it a tome reader?");
    if (found > 1)
        return "it holds the document image marker " + std::to_string(found) +
               " times, so the place of the image is not clear";
    std::size_t room = where.offset + where.size - offset;
    if (room < RawImageSize)
        return "the document image after the marker is cut short: " + std::to_string(room) +
               " bytes of " + std::to_string(RawImageSize);
    // A new image there would change where the next search looks.
    for (FileRange header : plan.headers)
        if (header.offset < offset + RawImageSize && offset < header.offset + header.size)
            return std::string("the document image overlaps the program's headers");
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

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string_view limitText, std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemFault("cannot open", path);
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return "cannot read " + path + ": it is a folder";
    }
    // An ordinary file too large is refused by its size, before a byte is read.
    auto tooLarge = [&](const std::string& size) {
        return path + ": " + std::string(limitText) + "; this file has " + size;
    };
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
        close(fd);
        return tooLarge(GroupedNumber(static_cast<std::size_t>(info.st_size)) + " bytes");
    }
    bytes.clear();
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    // A pipe or device has no size to go by: it is read up to one byte past the limit.
    char buffer[65536];
    for (;;) {
        std::size_t room = limit + 1 - bytes.size();
        ssize_t got = read(fd, buffer, std::min(sizeof buffer, room));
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
        if (bytes.size() > limit) {
            close(fd);
            bytes.clear();
            return tooLarge("more than " + GroupedNumber(limit) + " bytes");
        }
    }
    close(fd);
    return std::nullopt;
}

std::optional<std::string> FileMode(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return SystemFault("cannot read", path);
    mode = info.st_mode & 0777;
    return std::nullopt;
}

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes,
                                       mode_t mode) {
    // Only an ordinary file (or a symbolic link, which is replaced itself) gives way; a
    // device, pipe, socket or folder by that name is never replaced by a file.
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISLNK(existing.st_mode))
        return "OUTPUT " + path + " is " + KindOfFile(existing.st_mode) +
               ", not an ordinary file; it is left as it is";
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string folder = FolderOf(path);
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    TemporaryGuard guard;
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return SystemFault("cannot create a temporary file in", folder);
    guard.Watch(temporary);
    // The umask applies as it would to a file created by name.
    mode_t mask = umask(0);
    umask(mask);
    std::optional<std::string> fault;
    if (fchmod(fd, mode & ~mask & 0777) != 0)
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
    guard.Forget();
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
