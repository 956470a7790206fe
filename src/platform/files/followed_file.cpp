// inotify: the folder is watched rather than the file, since a file renamed over the old one
// is a new file that a watch on the old one would never see.
#include "platform/files/followed_file.h"

#include "document/document_image.h"
#include "packing/document_file.h"
#include "platform/files/document_file_reading.h"
#include "support/cp437.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tome {

namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the events waiting on fd include a save of name; reads them all.
bool SavedSince(int fd, const std::string& name) {
    bool saved = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return saved;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && event->len > 0 &&
                name == event->name)
                saved = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

FollowedFile::~FollowedFile() {
    if (Fd_ >= 0)
        close(Fd_);
}

std::optional<std::string> FollowedFile::Start(const std::string& path,
                                               std::vector<std::uint8_t> raw) {
    Path_ = path;
    Name_ = path.substr(path.find_last_of('/') + 1);
    Shown_ = std::move(raw);
    Fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::string folder = FolderOf(path);
    if (Fd_ < 0 || inotify_add_watch(Fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        return "tome: cannot watch " + folder + " for saves: " + std::strerror(errno);
    return std::nullopt;
}

WritableImage FollowedFile::Image() {
    return BindRawImage(Shown_.data());
}

FollowNews FollowedFile::Take() {
    FollowNews news;
    Previous_.clear();
    if (!SavedSince(Fd_, Name_))
        return news;
    FileBytes file = ReadDocumentBytes(Path_, DocumentFileLimit);
    std::optional<std::string> fault;
    DocumentFile document;
    if (file.Status != FileReading::Read) {
        fault = file.Fault;
    } else {
        document = ReadDocumentFile(Path_, file.Bytes);
        fault = document.Fault;
    }
    if (fault) {
        news.Kind = FollowNews::Kind::Fault;
        std::string_view line = *fault;
        if (line.starts_with("tome: "))
            line.remove_prefix(6);
        news.Fault = ScreenTextFromUtf8(line);
        return news;
    }
    Previous_ = std::move(Shown_);
    Shown_ = std::move(document.Raw);
    news.Kind = FollowNews::Kind::NewDocument;
    news.Image = Image();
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
