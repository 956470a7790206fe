// POSIX file access for tome-pack: whole-file reads with a limit, replacing a file safely.
#include "pack_files.h"

#include "packing/source_reader.h"
#include "support/stand_in_name.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tome {

namespace {

// Reads errno, so it must be called before any other system call can overwrite it; ReadLimited
// therefore builds its read fault first and closes the descriptor afterwards.
std::string SystemFault(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Works on the text alone: "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".",
// so the result can be passed to system calls as it is.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Terminals by their device numbers: the virtual consoles and serial lines, /dev/tty and
// the console, and the pseudo-terminals.
bool IsTerminal(dev_t device) {
    unsigned number = major(device);
    return number == 4 || number == 5 || (number >= 136 && number <= 143);
}

std::string KindOfFile(const struct stat& info) {
    mode_t mode = info.st_mode;
    // Can hold only for an info filled by lstat, as in ReplaceFile; stat, which ChooseOutput uses,
    // has already followed the link.
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a folder";
    // Must come before the plain character device test, since a terminal is a character device
    // too.
    if (S_ISCHR(mode) && IsTerminal(info.st_rdev))
        return "a terminal";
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

std::string Refusal(const std::string& path, const struct stat& info) {
    return "OUTPUT " + path + " is " + KindOfFile(info) +
           ", not an ordinary file, a pipe or /dev/null; it is left as it is";
}

// Inode numbers are unique only within one file system, so the device has to match as well.
bool SameId(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Compares device numbers, not paths, so another node for the same device counts too. Without a
// character device at /dev/null the answer is false.
bool IsNullDevice(const struct stat& info) {
    struct stat null {};
    return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           info.st_rdev == null.st_rdev;
}

// The temporary file a signal must remove. A handler may use only what is set up before the
// signal comes, so the path waits in a fixed buffer; this is the one state tome-pack keeps
// outside its calls.
struct SignalTemporary {
    char Path[PATH_MAX] = {};
    volatile std::sig_atomic_t Set = 0;
};
SignalTemporary signalTemporary;

// Saved_ and Installed_ in TemporaryGuard have four elements indexed in step with this list; a
// signal added here needs room there.
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (signalTemporary.Set)
        unlink(signalTemporary.Path);
    // With the default action back, the raised signal ends the process as that signal normally
    // would, so the parent sees the true cause. The signal is blocked while its handler runs and
    // takes effect once the handler returns.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

TemporaryGuard::TemporaryGuard() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    // All four are blocked while the handler runs, so a second signal cannot cut the cleanup
    // short.
    for (int signal : CleanupSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(CleanupSignals); ++i) {
        struct sigaction old {};
        // The old action is only queried first, so an ignored signal, such as SIGHUP under nohup,
        // is never touched. Installed_ becomes true only when Saved_ holds an action to put back.
        Installed_[i] = sigaction(CleanupSignals[i], nullptr, &old) == 0 &&
                        old.sa_handler != SIG_IGN &&
                        sigaction(CleanupSignals[i], &action, &Saved_[i]) == 0;
    }
}

TemporaryGuard::~TemporaryGuard() {
    // The flag goes down before the old actions return. Signals not installed are skipped below,
    // because their Saved_ entry holds no earlier action.
    Forget();
    for (std::size_t i = 0; i < std::size(CleanupSignals); ++i)
        if (Installed_[i])
            sigaction(CleanupSignals[i], &Saved_[i], nullptr);
}

void TemporaryGuard::Watch(const std::string& path) {
    // The terminating null needs a place too, so the longest path watched has PATH_MAX - 1
    // characters.
    if (path.size() >= sizeof signalTemporary.Path)
        return;
    // The flag is down while the buffer changes, so a signal in the middle of the copy cannot
    // unlink a half-written path.
    signalTemporary.Set = 0;
    std::memcpy(signalTemporary.Path, path.c_str(), path.size() + 1);
    signalTemporary.Set = 1;
}

int TemporaryGuard::CreateWatched(std::string& pattern) {
    sigset_t held, saved;
    sigemptyset(&held);
    for (int signal : CleanupSignals)
        sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &saved);
    // mkstemp writes the name it chose over the X's in pattern, so Watch and the caller both get
    // the real path.
    int fd = mkstemp(pattern.data());
    if (fd >= 0)
        Watch(pattern);
    // A signal that came in the meantime is delivered here, when the new file is already watched.
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return fd;
}

void TemporaryGuard::Forget() {
    signalTemporary.Set = 0;
}

namespace {

// The first up to count bytes of the ordinary file fd, read where they stand.
std::optional<std::string> ReadHead(int fd, std::size_t count, const std::string& path,
                                    std::string& head) {
    head.assign(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        // pread leaves the descriptor's position at the start, so the loop in ReadLimited still
        // reads the file from its first byte.
        ssize_t n = pread(fd, head.data() + got, count - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemFault("cannot read", path);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return std::nullopt;
}

// With limitOf null, fixed applies from the start and headBytes plays no part; otherwise limit
// stays empty until the head is known.
std::optional<std::string> ReadLimited(const std::string& path, std::size_t headBytes,
                                       FileLimit fixed, FileLimit (*limitOf)(std::string_view),
                                       std::string& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemFault("cannot open", path);
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return "cannot read " + path + ": it is a folder";
    }
    std::optional<FileLimit> limit;
    if (!limitOf)
        limit = fixed;
    // An ordinary file too large is refused by its size, before more than its head is read.
    auto tooLarge = [&](const std::string& size) {
        return path + ": " + std::string(limit->Text) + "; this file has " + size;
    };
    if (S_ISREG(info.st_mode) && !limit) {
        std::string head;
        if (auto fault = ReadHead(fd, headBytes, path, head)) {
            close(fd);
            return fault;
        }
        limit = limitOf(head);
    }
    // For an ordinary file limit is set by now, from fixed or from its head, so it may be
    // dereferenced.
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit->Limit) {
        close(fd);
        return tooLarge(GroupedNumber(static_cast<std::size_t>(info.st_size)) + " bytes");
    }
    bytes.clear();
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    // A pipe or device has no size to go by: it is read up to one byte past the limit, which
    // its head decides.
    char buffer[65536];
    for (;;) {
        // The one byte extra tells a full file from one too large: with a limit of 100 and 100
        // bytes held, room is 1; end of file then accepts the 100, while one more byte makes 101
        // and is refused. Until the limit is known, reading stops at headBytes.
        std::size_t room = limit ? limit->Limit + 1 - bytes.size() : headBytes - bytes.size();
        ssize_t got = read(fd, buffer, std::min(sizeof buffer, room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::string fault = SystemFault("cannot read", path);
            close(fd);
            return fault;
        }
        if (got == 0 && !limit)
            limit = limitOf(bytes);
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (!limit && bytes.size() >= headBytes)
            limit = limitOf(std::string_view(bytes).substr(0, headBytes));
        // Also catches an ordinary file that grew after its size was checked.
        if (limit && bytes.size() > limit->Limit) {
            close(fd);
            bytes.clear();
            return tooLarge("more than " + GroupedNumber(limit->Limit) + " bytes");
        }
    }
    close(fd);
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string_view limitText, std::string& bytes) {
    return ReadLimited(path, 0, {limit, limitText}, nullptr, bytes);
}

std::optional<std::string> ReadWholeFileBy(const std::string& path, std::size_t headBytes,
                                           FileLimit (*limitOf)(std::string_view head),
                                           std::string& bytes) {
    // limitOf must not be null: the empty FileLimit passed here would then apply, with a limit of
    // 0 bytes.
    return ReadLimited(path, headBytes, {}, limitOf, bytes);
}

std::optional<std::string> FileMode(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return SystemFault("cannot read", path);
    // The mask drops the file type and the set-user-ID, set-group-ID and sticky bits.
    mode = info.st_mode & 0777;
    return std::nullopt;
}

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes,
                                       mode_t mode) {
    // Only an ordinary file gives way; a link, device, pipe, socket or folder by that name
    // is never replaced by a file.
    struct stat existing {};
    // lstat looks at the link itself, so callers must pass a path already resolved, as
    // ChooseOutput does. When nothing stands at path, lstat fails and a new file is made.
    if (lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return Refusal(path, existing);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string folder = FolderOf(path);
    // pathconf gives -1 on an error or when there is no fixed limit; NAME_MAX then stands in.
    long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    std::string temporary =
        (folder == "/" ? "" : folder) + "/" +
        StandInName(name, ".XXXXXX", nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX);
    // The handlers must be in place before the temporary file exists.
    TemporaryGuard guard;
    int fd = guard.CreateWatched(temporary);
    if (fd < 0)
        return SystemFault("cannot create a temporary file in", folder);
    // The umask applies as it would to a file created by name.
    mode_t mask = umask(0);
    // The umask can only be read by setting it, so it is put back at once.
    umask(mask);
    std::optional<std::string> fault;
    // mkstemp makes the file for its owner alone, and fchmod ignores the umask, so it is taken off
    // by hand: mode 0666 with umask 022 gives 0644.
    if (fchmod(fd, mode & ~mask & 0777) != 0)
        fault = SystemFault("cannot set the permissions of", temporary);
    // write may take fewer bytes than offered, so the loop goes on from what was taken.
    for (std::size_t done = 0; !fault && done < bytes.size();) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            fault = SystemFault("cannot write", temporary);
        else
            done += static_cast<std::size_t>(wrote);
    }
    // The data must reach the disk before the rename, or a crash could leave path naming an
    // incomplete file.
    if (!fault && fsync(fd) != 0)
        fault = SystemFault("cannot write", temporary);
    // close comes first in the condition so that it runs even after a fault, while the earlier
    // fault is the one kept.
    if (close(fd) != 0 && !fault)
        fault = SystemFault("cannot write", temporary);
    if (!fault && rename(temporary.c_str(), path.c_str()) != 0)
        fault = SystemFault("cannot write", path);
    if (fault)
        unlink(temporary.c_str());
    // Only now, with the temporary file renamed or removed, is there nothing left for a signal to
    // clean up.
    guard.Forget();
    return fault;
}

std::optional<std::string> ChooseOutput(const std::string& output, OutputTarget& target) {
    target = {};
    if (output == "-") {
        target.Way = OutputWay::StandardOutput;
        return std::nullopt;
    }
    struct stat info {
    }, named{}, standard{};
    if (stat(output.c_str(), &info) != 0) {
        // lstat succeeding where stat failed means the name itself exists, so it is not a new file
        // to create.
        if (lstat(output.c_str(), &named) == 0)
            return "OUTPUT " + output +
                   " is a symbolic link that leads nowhere; it is left as it is";
        target.Path = output; // a new file
        return std::nullopt;
    }
    // The file standard output already writes to is written there, never replaced beside it.
    bool isStandard = fstat(STDOUT_FILENO, &standard) == 0 && SameId(info, standard);
    // Only ordinary files and pipes are matched with standard output; a terminal named by its path
    // is refused even when standard output is that terminal, while "-" is accepted.
    if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) {
        if (isStandard) {
            target.Way = OutputWay::StandardOutput;
            return std::nullopt;
        }
    }
    if (S_ISFIFO(info.st_mode) || IsNullDevice(info)) {
        target.Way = OutputWay::Stream;
        target.Path = output;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode))
        return Refusal(output, info);
    // A symbolic link stays; the ordinary file it leads to is replaced, beside itself.
    char* real = realpath(output.c_str(), nullptr);
    if (real == nullptr)
        return SystemFault("cannot follow", output);
    // Way is still Replace, from the reset at the top.
    target.Path = real;
    std::free(real);
    return std::nullopt;
}

std::optional<std::string> WriteOutput(const OutputTarget& target, std::string_view bytes,
                                       mode_t mode, std::ostream& out) {
    if (target.Way == OutputWay::Replace)
        return ReplaceFile(target.Path, bytes, mode);
    if (target.Way == OutputWay::StandardOutput) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings a failed write to light while it can still be returned as a fault.
        out.flush();
        if (!out)
            return std::string("cannot write to standard output");
        return std::nullopt;
    }
    // A named pipe waits here for its reader, as a shell's redirection does.
    int fd = open(target.Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return SystemFault("cannot open", target.Path);
    struct stat info {};
    // The path may name something else by now than when ChooseOutput looked, so the kind is
    // checked again on the open descriptor before anything is written.
    if (fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || IsNullDevice(info))) {
        close(fd);
        return Refusal(target.Path, info);
    }
    std::optional<std::string> fault;
    for (std::size_t done = 0; !fault && done < bytes.size();) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            fault = SystemFault("cannot write", target.Path);
        else
            done += static_cast<std::size_t>(wrote);
    }
    if (close(fd) != 0 && !fault)
        fault = SystemFault("cannot write", target.Path);
    return fault;
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the length it returns.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return FolderOf(std::string(path, static_cast<std::size_t>(length)));
}

} // namespace tome
