// inotify: the folder is watched rather than the file, since a file renamed over the old one
// is a new file that a watch on the old one would never see. The folders on the way are
// watched by name, each step of the path resolved here as the system resolves it, and
// watched again whenever one of them goes, comes or a link on the way changes, so that a
// folder made again (a checkout) is the one watched. A path deeper than the steps watched is
// checked once a second by the identity of the file it names, from a timer beside inotify.
#include "platform/files/followed_file.h"

#include "document/document_image.h"
#include "packing/decompress.h"
#include "packing/document_file.h"
#include "platform/files/document_file_reading.h"
#include "support/cp437.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tome {

namespace {

constexpr std::uint32_t WatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Links followed on the way to the file, as many as the system itself follows.
constexpr int MostLinks = 40;
// The steps of the path watched, those nearest the file: one watch each, however deep the
// path. A change above them is found by the check once a second.
constexpr std::size_t MostWatchedSteps = 8;

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "/" : folder + "/") + name;
}

// Puts the names of path before those in rest, which holds the last name first.
void PutNamesBefore(std::vector<std::string>& rest, std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (!name.empty() && name != ".")
            names.emplace_back(name);
    }
    rest.insert(rest.end(), names.rbegin(), names.rend());
}

std::string Absolute(const std::string& path) {
    if (path.starts_with('/'))
        return path;
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr)
        return "/" + path;
    return std::string(folder) + "/" + path;
}

std::optional<std::string> LinkText(const std::string& path) {
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

bool Missing(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

FollowedFile::~FollowedFile() {
    for (int fd : {Fd_, Notify_, Timer_}) {
        if (fd >= 0)
            close(fd);
    }
}

std::optional<std::string> FollowedFile::Start(const std::string& path, DocumentFile first,
                                               std::string source) {
    Path_ = path;
    WatchedPath_ = Absolute(path);
    std::string folder = FolderOf(path);
    auto fault = [&] {
        return "tome: cannot watch " + folder + " for saves: " + std::strerror(errno);
    };
    Notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Notify_ < 0)
        return fault();
    int firstWatch = inotify_add_watch(Notify_, folder.c_str(), WatchedEvents);
    if (firstWatch < 0)
        return fault();
    Timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    Fd_ = epoll_create1(EPOLL_CLOEXEC);
    if (Timer_ < 0 || Fd_ < 0)
        return fault();
    for (int wakes : {Notify_, Timer_}) {
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.fd = wakes;
        if (epoll_ctl(Fd_, EPOLL_CTL_ADD, wakes, &wake) != 0)
            return fault();
    }
    WatchFolders();
    bool kept = false;
    for (const Watch& watch : Watches_)
        kept |= watch.Descriptor == firstWatch;
    if (!kept)
        inotify_rm_watch(Notify_, firstWatch);
    Show(std::move(first), std::move(source));
    return std::nullopt;
}

WritableImage FollowedFile::Image() {
    if (Shown_.size() != RawImageSize)
        return {};
    WritableImage image = BindRawImage(Shown_.data());
    return ShownLong_.Bytes.empty() ? image : WithLongBody(image, ShownLong_);
}

FollowNews FollowedFile::Take() {
    Previous_.clear();
    PreviousLong_ = {};
    PreviousWide_.reset();
    if (FollowNews settled = TakeSettled(); settled.Kind != FollowNews::Kind::Nothing)
        return settled;
    Events events = ReadEvents();
    if (events.CheckDue && IdentityOf(Path_) != Identity_)
        events.WatchAgain = events.MaybeSaved = true;
    // Folders that could not all be watched, or kept changing, are tried again at each check.
    events.WatchAgain |= events.CheckDue && WatchAgainAtCheck_;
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
    std::uint64_t expirations = 0;
    events.CheckDue = read(Timer_, &expirations, sizeof expirations) == sizeof expirations;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(Notify_, buffer, sizeof buffer);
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
                case Watch::Kind::Folder:
                    break; // watched in itself: its own renaming or removal is all it tells
                case Watch::Kind::Above:
                    events.WatchAgain = true;
                    break;
                }
            }
        }
    }
}

std::vector<FollowedFile::Watch> FollowedFile::StepsTo(const std::string& path) {
    std::vector<Watch> steps;
    std::vector<std::string> rest;
    PutNamesBefore(rest, path);
    std::string at = "/";
    int links = 0;
    while (!rest.empty()) {
        std::string name = std::move(rest.back());
        rest.pop_back();
        if (name == "..") {
            at = FolderOf(at);
            continue;
        }
        std::string next = Join(at, name);
        bool last = rest.empty();
        struct stat info {};
        if (lstat(next.c_str(), &info) != 0) {
            steps.push_back({-1, at, name, last ? Watch::Kind::File : Watch::Kind::Above});
            break;
        }
        if (S_ISLNK(info.st_mode)) {
            steps.push_back({-1, at, name, Watch::Kind::Link});
            std::optional<std::string> target = LinkText(next);
            if (!target || ++links > MostLinks)
                break;
            if (target->starts_with('/'))
                at = "/";
            PutNamesBefore(rest, *target);
            continue;
        }
        if (last) {
            steps.push_back({-1, at, name, Watch::Kind::File});
            break;
        }
        // A file where a folder should be is watched until a folder takes its name.
        bool folder = S_ISDIR(info.st_mode);
        steps.push_back({-1, at, name, folder ? Watch::Kind::Folder : Watch::Kind::Above});
        if (!folder)
            break;
        at = std::move(next);
    }
    return steps;
}

std::optional<FollowedFile::Identity> FollowedFile::IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return Identity{static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
}

bool FollowedFile::WatchFolders() {
    Identity_ = IdentityOf(Path_);
    std::vector<int> added;
    std::vector<Watch> next;
    bool unwatched = false; // steps above those watched
    bool failed = false;    // a folder that cannot be watched
    bool settled = false;
    // A folder made or gone while the steps were being watched is looked at again, a few
    // times; a path that keeps changing is left to the check once a second.
    for (int attempt = 0; attempt < 4 && !settled; ++attempt) {
        next = StepsTo(WatchedPath_);
        unwatched = next.size() > MostWatchedSteps;
        next.erase(next.begin(), next.end() - static_cast<std::ptrdiff_t>(
                                                  std::min(next.size(), MostWatchedSteps)));
        // A folder on the way is watched for its own renaming or removal only, which keeps
        // the other names in busy folders such as /tmp from waking the reader; a folder that
        // holds the file, a link or a missing name is watched for that name too.
        std::vector<std::pair<std::string, std::uint32_t>> folders;
        auto watched = [&](const Watch& step) {
            return step.Kind == Watch::Kind::Folder ? Join(step.Folder, step.Name) : step.Folder;
        };
        for (const Watch& step : next) {
            std::string folder = watched(step);
            std::uint32_t events = step.Kind == Watch::Kind::Folder ? SelfEvents : WatchedEvents;
            auto known = std::find_if(folders.begin(), folders.end(),
                                      [&](const auto& entry) { return entry.first == folder; });
            if (known == folders.end())
                folders.emplace_back(std::move(folder), events);
            else
                known->second |= events;
        }
        std::vector<int> descriptors;
        failed = false;
        for (const auto& [folder, events] : folders) {
            descriptors.push_back(inotify_add_watch(Notify_, folder.c_str(), events));
            failed |= descriptors.back() < 0;
            added.push_back(descriptors.back());
        }
        for (Watch& step : next) {
            std::string folder = watched(step);
            for (std::size_t i = 0; i < folders.size(); ++i) {
                if (folders[i].first == folder)
                    step.Descriptor = descriptors[i];
            }
        }
        std::vector<Watch> now = StepsTo(WatchedPath_);
        now.erase(now.begin(),
                  now.end() - static_cast<std::ptrdiff_t>(std::min(now.size(), MostWatchedSteps)));
        for (std::size_t i = 0; i < now.size() && i < next.size(); ++i)
            now[i].Descriptor = next[i].Descriptor;
        settled = now == next;
    }
    WatchAgainAtCheck_ = failed || !settled;
    CheckEverySecond(unwatched || WatchAgainAtCheck_);
    for (const Watch& old : Watches_)
        added.push_back(old.Descriptor);
    for (int descriptor : added) {
        bool kept = false;
        for (const Watch& watch : next)
            kept |= watch.Descriptor == descriptor;
        if (!kept && descriptor >= 0)
            inotify_rm_watch(Notify_, descriptor);
    }
    bool changed = next != Watches_;
    Watches_ = std::move(next);
    return changed;
}

void FollowedFile::CheckEverySecond(bool check) {
    if (check == Checking_)
        return;
    itimerspec every{};
    if (check)
        every.it_interval.tv_sec = every.it_value.tv_sec = 1;
    if (timerfd_settime(Timer_, 0, &every, nullptr) == 0)
        Checking_ = check;
}

FollowNews FollowedFile::ReadAgain(bool onlyIfChanged) {
    Identity_ = IdentityOf(Path_);
    FileBytes file = ReadDocumentBytes(Path_, DocumentFileLimit);
    if (file.Status == FileReading::Missing)
        return Faulted(Path_ + ": gone; waiting for it to come back");
    std::optional<std::string> fault;
    DocumentFile document;
    if (file.Status != FileReading::Read) {
        fault = file.Fault;
    } else if (TellCompression(file.Bytes) != Compression::None ||
               !AddedInPlace(document, file.Bytes)) {
        // A compressed file is read whole: lines added to its text are not bytes added to it.
        document = ReadDocumentFile(Path_, file.Bytes);
        fault = document.Fault;
        if (document.Inflated)
            file.Bytes = std::move(*document.Inflated);
    }
    if (fault) {
        std::string_view line = *fault;
        if (line.starts_with("tome: "))
            line.remove_prefix(6);
        return Faulted(line);
    }
    if (onlyIfChanged && Fault_.empty() && file.Bytes == Source_)
        return {};
    return Show(std::move(document), std::move(file.Bytes));
}

bool FollowedFile::AddedInPlace(DocumentFile& next, const std::string& bytes) const {
    if (!Fault_.empty() || ShownWide_ || !ShownSource_ || Shown_.size() != RawImageSize)
        return false;
    next.Raw = Shown_;
    next.Long = ShownLong_;
    if (AppendPlainLines(Path_, next, Source_, bytes))
        return true;
    next = {};
    return false;
}

FollowNews FollowedFile::Show(DocumentFile document, std::string source) {
    FollowNews news;
    Fault_.clear();
    PreviousWide_ = std::move(ShownWide_);
    Previous_ = std::move(Shown_);
    PreviousLong_ = std::move(ShownLong_);
    news.Kind = FollowNews::Kind::NewDocument;
    if (document.Wide) {
        ShownWide_ = std::move(document.Wide);
        news.Wide = &*ShownWide_;
    } else {
        Shown_ = std::move(document.Raw);
        ShownLong_ = std::move(document.Long);
        news.Image = Image();
    }
    Source_ = std::move(source);
    ShownSource_ = document.Kind == DocumentFileKind::Source;
    ++Version_;
    ShownSettled_ = document.KindSettled;
    Settle();
    return news;
}

void FollowedFile::Settle() {
    if (ShownSettled_ || Settling_.Running())
        return;
    if (Reuse_ && HoldsWithPhrases(Image(), *Reuse_)) {
        ShownSettled_ = true;
        return;
    }
    if (int old = Settling_.Fd(); old >= 0)
        epoll_ctl(Fd_, EPOLL_CTL_DEL, old, nullptr);
    Settling_.Start(Path_, Source_);
    SettlingVersion_ = Version_;
    ++FullChoices_;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = Settling_.Fd();
    epoll_ctl(Fd_, EPOLL_CTL_ADD, Settling_.Fd(), &wake);
}

FollowNews FollowedFile::TakeSettled() {
    std::optional<DocumentFile> settled = Settling_.Take();
    if (!settled)
        return {};
    if (!settled->Wide && settled->Raw.size() == RawImageSize)
        Reuse_ = ReusePhrases(BindRawImage(static_cast<const std::uint8_t*>(settled->Raw.data())));
    if (SettlingVersion_ != Version_) {
        Settle(); // for the version shown since, with these phrases or afresh
        return {};
    }
    ShownSettled_ = true;
    if (!settled->Wide)
        return {};
    // Only the kind changes: the same source, shown wide as tome-pack packs it.
    FollowNews news;
    PreviousWide_ = std::move(ShownWide_);
    Previous_ = std::move(Shown_);
    PreviousLong_ = std::move(ShownLong_);
    ShownWide_ = std::move(settled->Wide);
    news.Kind = FollowNews::Kind::NewDocument;
    news.Wide = &*ShownWide_;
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
