// inotify: the folder is watched rather than the file, since a file renamed over the old one
// is a new file that a watch on the old one would never see. The folders are watched by
// name and watched again whenever one of them goes, comes or a link on the way changes, so
// that a folder made again (a checkout) is the one watched.
#include "platform/files/followed_file.h"

#include "document/document_image.h"
#include "packing/document_file.h"
#include "platform/files/document_file_reading.h"
#include "support/cp437.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

constexpr std::uint32_t WatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Links followed on the way to the file, as many as the system itself follows.
constexpr int MostLinks = 40;

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// path without ".", ".." and doubled slashes, from the root.
std::string Normal(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string normal;
    for (std::string_view part : parts) {
        normal += '/';
        normal += part;
    }
    return normal.empty() ? "/" : normal;
}

std::string Absolute(const std::string& path) {
    if (path.starts_with('/'))
        return Normal(path);
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr)
        return Normal(path);
    return Normal(std::string(folder) + "/" + path);
}

// Where the link at path points, from the root; none when path is no link.
std::optional<std::string> LinkTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::nullopt;
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return std::nullopt;
    std::string_view to(target, static_cast<std::size_t>(length));
    return Normal(to.starts_with('/') ? std::string(to) : FolderOf(path) + "/" + std::string(to));
}

bool Missing(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

FollowedFile::~FollowedFile() {
    if (Fd_ >= 0)
        close(Fd_);
}

std::optional<std::string> FollowedFile::Start(const std::string& path,
                                               std::vector<std::uint8_t> raw) {
    Path_ = path;
    WatchedPath_ = Absolute(path);
    Shown_ = std::move(raw);
    Fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::string folder = FolderOf(path);
    if (Fd_ < 0 || inotify_add_watch(Fd_, folder.c_str(), WatchedEvents) < 0)
        return "tome: cannot watch " + folder + " for saves: " + std::strerror(errno);
    WatchFolders();
    return std::nullopt;
}

WritableImage FollowedFile::Image() {
    return BindRawImage(Shown_.data());
}

FollowNews FollowedFile::Take() {
    Previous_.clear();
    Events events = ReadEvents();
    if (events.WatchAgain && WatchFolders())
        events.MaybeSaved = true;
    if (events.Saved)
        return ReadAgain(false);
    if (events.MaybeSaved)
        return ReadAgain(true);
    if (events.MaybeGone && Missing(Path_))
        return Faulted(Path_ + ": gone; waiting for it to come back");
    return {};
}

FollowedFile::Events FollowedFile::ReadEvents() const {
    Events events;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(Fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return events;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events were lost: any of them may have been a save or a folder going.
            if (event->mask & IN_Q_OVERFLOW) {
                events.MaybeSaved = events.WatchAgain = true;
                continue;
            }
            std::string_view name = event->len > 0 ? event->name : "";
            for (const Watch& watch : Watches_) {
                if (watch.Descriptor != event->wd)
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    events.WatchAgain = true;
                    events.MaybeGone = true;
                    continue;
                }
                if (name != watch.Name)
                    continue;
                switch (watch.Kind) {
                case Watch::Kind::File:
                    events.Saved |= (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0;
                    events.MaybeGone |= (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
                    // The name made anew may be a link into another folder.
                    events.WatchAgain |= (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                    break;
                case Watch::Kind::Link:
                    events.WatchAgain = true;
                    events.MaybeGone = true;
                    break;
                case Watch::Kind::Above:
                    events.WatchAgain = true;
                    break;
                }
            }
        }
    }
}

bool FollowedFile::WatchFolders() {
    std::vector<int> added;
    auto watchFolder = [&](const std::string& folder) {
        int descriptor = inotify_add_watch(Fd_, folder.c_str(), WatchedEvents);
        if (descriptor >= 0)
            added.push_back(descriptor);
        return descriptor;
    };
    std::vector<Watch> next;
    // A folder made while the one above it was being watched is looked at again, a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        next.clear();
        std::string missing;
        std::string at = WatchedPath_;
        for (int hop = 0; hop <= MostLinks; ++hop) {
            std::string folder = FolderOf(at);
            int descriptor = watchFolder(folder);
            if (descriptor < 0) {
                // The nearest folder above that is there, for the missing one to be made in.
                for (missing = folder; missing != "/"; missing = FolderOf(missing)) {
                    descriptor = watchFolder(FolderOf(missing));
                    if (descriptor >= 0) {
                        next.push_back({descriptor, NameOf(missing), Watch::Kind::Above});
                        break;
                    }
                }
                break;
            }
            std::optional<std::string> target = LinkTarget(at);
            next.push_back(
                {descriptor, NameOf(at), target ? Watch::Kind::Link : Watch::Kind::File});
            if (!target)
                break;
            at = *target;
        }
        if (missing.empty() || Missing(missing))
            break;
    }
    for (const Watch& old : Watches_)
        added.push_back(old.Descriptor);
    for (int descriptor : added) {
        bool kept = false;
        for (const Watch& watch : next)
            kept |= watch.Descriptor == descriptor;
        if (!kept)
            inotify_rm_watch(Fd_, descriptor);
    }
    bool changed = next != Watches_;
    Watches_ = std::move(next);
    return changed;
}

FollowNews FollowedFile::ReadAgain(bool onlyIfChanged) {
    FileBytes file = ReadDocumentBytes(Path_, DocumentFileLimit);
    if (file.Status == FileReading::Missing)
        return Faulted(Path_ + ": gone; waiting for it to come back");
    std::optional<std::string> fault;
    DocumentFile document;
    if (file.Status != FileReading::Read) {
        fault = file.Fault;
    } else {
        document = ReadDocumentFile(Path_, file.Bytes);
        fault = document.Fault;
    }
    if (fault) {
        std::string_view line = *fault;
        if (line.starts_with("tome: "))
            line.remove_prefix(6);
        return Faulted(line);
    }
    FollowNews news;
    if (onlyIfChanged && Fault_.empty() && document.Raw == Shown_)
        return news;
    Fault_.clear();
    Previous_ = std::move(Shown_);
    Shown_ = std::move(document.Raw);
    news.Kind = FollowNews::Kind::NewDocument;
    news.Image = Image();
    return news;
}

FollowNews FollowedFile::Faulted(std::string_view fault) {
    FollowNews news;
    std::string shown = ScreenTextFromUtf8(fault);
    if (shown == Fault_)
        return news; // on the screen already
    Fault_ = shown;
    news.Kind = FollowNews::Kind::Fault;
    news.Fault = std::move(shown);
    return news;
}

std::string ScreenTextFromUtf8(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        char32_t code = length == 1   ? byte
                        : length == 2 ? byte & 0x1Fu
                        : length == 3 ? byte & 0x0Fu
                                      : byte & 0x07u;
        bool valid = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
        for (std::size_t k = 1; valid && k < length; ++k) {
            if (i + k >= text.size() || (static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3Fu);
        }
        if (!valid) {
            shown += '?';
            ++i;
            continue;
        }
        std::optional<std::uint8_t> c =
            code < 32 || code == 127 ? std::nullopt : UnicodeToCp437(code);
        shown += c ? static_cast<char>(*c) : '?';
        i += length;
    }
    return shown;
}

} // namespace tome
