// The file that tome --follow shows: inotify on its folder tells when it is saved, in place
// or by writing a new file renamed over it, and each save is read and packed again. A
// symbolic link is followed into the folder of its target; a folder that goes is waited for
// by watching the nearest folder above it that is still there.
#pragma once

#include "viewer/follow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tome {

class FollowedFile final : public DocumentWatch {
  public:
    FollowedFile() = default;
    FollowedFile(const FollowedFile&) = delete;
    FollowedFile& operator=(const FollowedFile&) = delete;
    ~FollowedFile() override;

    // Watches the folder of path, whose first version is raw (RawImageSize bytes). Gives
    // the line for standard error when the folder cannot be watched.
    std::optional<std::string> Start(const std::string& path, std::vector<std::uint8_t> raw);
    // The shown version, to begin with.
    WritableImage Image();
    // Readable when the folder has news: the console's event source.
    int Fd() const { return Fd_; }
    FollowNews Take() override;

  private:
    // A watched folder: one on the way to the file holds Name, the file itself or a link
    // that leads to it; one above a missing folder waits for Name to be made in it.
    struct Watch {
        enum class Kind { File, Link, Above };
        int Descriptor = -1;
        std::string Name;
        Kind Kind = Kind::File;
        bool operator==(const Watch&) const = default;
    };
    // What the events since the last Take call for.
    struct Events {
        bool Saved = false;      // the file was written or renamed into place
        bool MaybeSaved = false; // a save may have gone unseen: read the file and compare
        bool MaybeGone = false;  // the file or a folder on its way was removed or renamed
        bool WatchAgain = false; // the folders to watch may have changed
    };
    Events ReadEvents() const;
    // Watches the folders that lead to the file as they are now; true when they changed,
    // so that a save may have gone unseen.
    bool WatchFolders();
    // Reads the file again: a new version or a fault; nothing when onlyIfChanged and the
    // shown version is unchanged.
    FollowNews ReadAgain(bool onlyIfChanged);
    FollowNews Faulted(std::string_view fault);

    std::string Path_;
    std::string WatchedPath_; // Path_ made absolute, for the folders above it
    int Fd_ = -1;
    std::vector<Watch> Watches_;
    std::string Fault_; // the fault shown since the last good version, if any
    std::vector<std::uint8_t> Shown_;
    std::vector<std::uint8_t> Previous_; // kept until the reader has moved to shown_
};

// Text for a screen row: UTF-8 as code page 437, a character it lacks and a control as "?".
std::string ScreenTextFromUtf8(std::string_view text);

} // namespace tome
