#include "platform/files/posix_file_system.h"

#include "platform/files/exit_cleanup.h"
#include "platform/files/posix_io.h"
#include "support/stand_in_name.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

// Opening without blocking keeps a named pipe without a reader from hanging the reader;
// the descriptor is switched back to blocking writes afterwards.
int OpenForWriting(const std::string& path, int flags) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
    if (fd >= 0) {
        int current = fcntl(fd, F_GETFL);
        if (current >= 0)
            fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    }
    return fd;
}

FileId IdOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The longest name the folder takes, as its file system says.
std::size_t NameMax(const std::string& folder) {
    long most = pathconf(folder.empty() ? "/" : folder.c_str(), _PC_NAME_MAX);
    return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

} // namespace

PosixFileSystem::~PosixFileSystem() {
    for (std::size_t i = 0; i < Open_.size(); ++i)
        DiscardFile(static_cast<FileHandle>(i));
}

FileHandle PosixFileSystem::Keep(OpenFile file) {
    for (std::size_t i = 0; i < Open_.size(); ++i) {
        if (Open_[i].Fd < 0) {
            Open_[i] = std::move(file);
            return static_cast<FileHandle>(i);
        }
    }
    Open_.push_back(std::move(file));
    return static_cast<FileHandle>(Open_.size() - 1);
}

PosixFileSystem::OpenFile* PosixFileSystem::Find(FileHandle file) {
    if (file < 0 || static_cast<std::size_t>(file) >= Open_.size() ||
        Open_[static_cast<std::size_t>(file)].Fd < 0)
        return nullptr;
    return &Open_[static_cast<std::size_t>(file)];
}

NameState PosixFileSystem::Examine(std::string_view name) {
    std::optional<std::string> path = PathFromName(name, Rules_);
    struct stat st;
    if (!path || lstat(path->c_str(), &st) != 0)
        return {NameKind::Free, {}, {}};
    NameState state{NameKind::Other, IdOf(st), IdOf(st)};
    // A symbolic link stands for what it points to; one that points nowhere still takes
    // the name, and nothing is created through it.
    if (S_ISLNK(st.st_mode)) {
        if (stat(path->c_str(), &st) != 0)
            return state;
        state.Target = IdOf(st);
    }
    if (S_ISDIR(st.st_mode))
        state.Kind = NameKind::Folder;
    if (!S_ISREG(st.st_mode))
        return state;
    // A file without any write permission is read-only even to root, who may write it.
    bool writable =
        (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path->c_str(), W_OK, AT_EACCESS) == 0;
    state.Kind = writable ? NameKind::File : NameKind::ReadOnlyFile;
    return state;
}

FileHandle PosixFileSystem::CreateFile(std::string_view name) {
    std::optional<std::string> path = PathFromName(name, Rules_);
    if (!path)
        return NoFile;
    // Only a new file is made here, never one by a taken name; it is half written until it
    // is closed, so a signal removes it.
    int fd = OpenForWriting(*path, O_CREAT | O_EXCL);
    if (fd < 0)
        return NoFile;
    return Keep({fd, {}, {}, *path, false, RemoveOnSignal(*path)});
}

FileHandle PosixFileSystem::OpenInPlace(std::string_view name) {
    std::optional<std::string> path = PathFromName(name, Rules_);
    if (!path)
        return NoFile;
    int fd = OpenForWriting(*path, 0);
    if (fd < 0)
        return NoFile;
    // An ordinary file is only ever replaced whole, never written where it is.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        close(fd);
        return NoFile;
    }
    return Keep({fd, {}, {}, {}, false, -1});
}

FileHandle PosixFileSystem::CreateReplacement(std::string_view name) {
    std::optional<std::string> path = PathFromName(name, Rules_);
    if (!path)
        return NoFile;
    char* real = realpath(path->c_str(), nullptr);
    if (real == nullptr)
        return NoFile;
    std::string target(real);
    std::free(real);
    // Devices and pipes are written in place; only an ordinary file can be replaced.
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return NoFile;
    std::size_t slash = target.rfind('/');
    std::string folder = target.substr(0, slash + 1);
    std::string standIn =
        folder + StandInName(target.substr(slash + 1), ".tome-XXXXXX", NameMax(folder));
    int fd = mkostemp(standIn.data(), O_CLOEXEC);
    if (fd < 0)
        return NoFile;
    // The new file must belong to whoever owned the old one; where that cannot be, there is
    // no replacement.
    bool sameOwner = st.st_uid == geteuid() && st.st_gid == getegid();
    if ((!sameOwner && fchown(fd, st.st_uid, st.st_gid) != 0) ||
        fchmod(fd, st.st_mode & 07777) != 0) {
        close(fd);
        unlink(standIn.c_str());
        return NoFile;
    }
    return Keep({fd, standIn, target, {}, false, RemoveOnSignal(standIn)});
}

bool PosixFileSystem::WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size,
                                const WaitCheck& wait) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return false;
    if (!WriteWaiting(f->Fd, data, size, wait).Written) {
        f->Failed = true;
        return false;
    }
    return true;
}

bool PosixFileSystem::CloseFile(FileHandle file) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return false;
    OpenFile closing = std::move(*f);
    f->Fd = -1;
    if (closing.StandIn.empty()) {
        ForgetOnSignal(closing.SignalSlot);
        return close(closing.Fd) == 0;
    }
    // The stand-in reaches the disk before it takes the old file's name; until the rename
    // is done a signal still removes it.
    bool ok = !closing.Failed && fsync(closing.Fd) == 0;
    ok = close(closing.Fd) == 0 && ok;
    if (ok && BeforeRename_)
        BeforeRename_();
    ok = ok && rename(closing.StandIn.c_str(), closing.Target.c_str()) == 0;
    if (!ok)
        unlink(closing.StandIn.c_str());
    ForgetOnSignal(closing.SignalSlot);
    return ok;
}

void PosixFileSystem::DiscardFile(FileHandle file) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return;
    ForgetOnSignal(f->SignalSlot);
    if (!f->StandIn.empty())
        unlink(f->StandIn.c_str());
    // A new file goes only while its name still stands for the file made here.
    struct stat opened, named;
    if (!f->Created.empty() && fstat(f->Fd, &opened) == 0 &&
        lstat(f->Created.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino)
        unlink(f->Created.c_str());
    close(f->Fd);
    f->Fd = -1;
}

} // namespace tome
