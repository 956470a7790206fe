// The file that tome --follow shows: inotify on its folder tells when it is saved, in place
// or by writing a new file renamed over it, and each save is read and packed again. The
// folders on the way to it are watched too, through symbolic links, so that a folder renamed,
// removed or pointed elsewhere is seen; a folder that goes is waited for in the nearest
// folder above it that is still there. Past the folders nearest the file, which are all it
// watches, the path is checked once a second.
#pragma once

#include "document/wide_text.h"
#include "packing/document_file.h"
#include "platform/files/kind_settling.h"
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

    // Watches the folder of path, whose first version is first, read from source (the file's
    // bytes, to tell a save that changes nothing and to settle first's kind). Gives the line
    // for standard error when the folder cannot be watched.
    std::optional<std::string> Start(const std::string& path, DocumentFile first,
                                     std::string source);
    // The shown version, to begin with: the classic image, and the wide document when the
    // shown version is one (else nothing).
    WritableImage Image();
    WideText* Wide() { return ShownWide_ ? &*ShownWide_ : nullptr; }
    // Readable when a watched folder has news or a check of the path is due: the console's
    // event source.
    int Fd() const { return Fd_; }
    FollowNews Take() override;
    // True while the full choice of phrases settles the kind of the version shown.
    bool Settling() const { return Settling_.Running(); }
    // The full choices started so far: the work a run of saves has cost.
    std::uint64_t FullChoices() const { return FullChoices_; }
    // The steps of the path watched now, at most a fixed few however deep the path.
    std::size_t WatchedSteps() const { return Watches_.size(); }

  private:
    // A step of the path as it resolves now: Name in Folder (a path without links), which is
    // the file, a link or a folder on the way to it, or a name that is missing on the way
    // (Above: watched until it is made). Descriptor watches Folder for Name, or for a folder
    // on the way the folder Name itself, for its own renaming or removal; -1 when unwatched.
    struct Watch {
        enum class Kind { File, Link, Folder, Above };
        int Descriptor = -1;
        std::string Folder;
        std::string Name;
        Kind Kind = Kind::File;
        bool operator==(const Watch&) const = default;
    };
    // The file the path names: its device and inode, none when it names nothing.
    struct Identity {
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        bool operator==(const Identity&) const = default;
    };
    // What the events since the last Take call for.
    struct Events {
        bool Saved = false;      // the file was written or renamed into place
        bool MaybeSaved = false; // a save may have gone unseen: read the file and compare
        bool MaybeGone = false;  // the file or a folder on its way was removed or renamed
        bool WatchAgain = false; // the folders to watch may have changed
        bool CheckDue = false;   // the path is checked once a second and a second has passed
    };
    Events ReadEvents() const;
    // The steps from the root to the file that path (from the root) names now, each link
    // followed, up to the first missing name.
    static std::vector<Watch> StepsTo(const std::string& path);
    static std::optional<Identity> IdentityOf(const std::string& path);
    // Watches the folders nearest the file on the way to it as they are now; true when they
    // changed, so that a save may have gone unseen. The path is checked once a second while
    // it reaches beyond them, a folder on it cannot be watched or it keeps changing.
    bool WatchFolders();
    void CheckEverySecond(bool check);
    // Reads the file again: a new version or a fault; nothing when onlyIfChanged and the
    // shown version is unchanged.
    FollowNews ReadAgain(bool onlyIfChanged);
    // The version after the one shown when bytes only add plain lines to its source: next,
    // read in place of the whole file. False leaves the file to be read whole.
    bool AddedInPlace(DocumentFile& next, const std::string& bytes) const;
    // Shows document, read from source: news of it, its kind settled later where it must be.
    FollowNews Show(DocumentFile document, std::string source);
    // Settles the kind of the classic version shown when it is unsettled: at once with the
    // phrases of the last version settled classic where they fit, else by the full choice,
    // which wakes the port as the watches do. A choice still running for an earlier version
    // is left to end first, since its phrases may settle this one too.
    void Settle();
    // The full choice's outcome: a wide document when the version shown turns out too large
    // for the classic body.
    FollowNews TakeSettled();
    FollowNews Faulted(std::string_view fault);

    std::string Path_;
    std::string WatchedPath_; // Path_ made absolute, for the folders above it
    int Fd_ = -1;             // epoll on the two below
    int Notify_ = -1;         // inotify
    int Timer_ = -1;          // the second between checks of the path
    bool Checking_ = false;
    bool WatchAgainAtCheck_ = false;   // the folders were not all watched, or kept changing
    std::optional<Identity> Identity_; // what the path named when last looked at
    std::vector<Watch> Watches_;
    std::string Fault_; // the fault shown since the last good version, if any
    std::vector<std::uint8_t> Shown_;
    LongBody ShownLong_;                 // the shown version's body, when it passes the image's
    std::vector<std::uint8_t> Previous_; // kept until the reader has moved to shown_
    LongBody PreviousLong_;
    KindSettling Settling_;
    std::optional<PhraseReuse> Reuse_;  // the phrases of the last version settled classic
    bool ShownSettled_ = true;          // the shown version's kind is settled
    bool ShownSource_ = false;          // the shown version was read from a source
    std::uint64_t Version_ = 0;         // counts the versions shown
    std::uint64_t SettlingVersion_ = 0; // the version the full choice runs for
    std::uint64_t FullChoices_ = 0;
    // A wide version: shown in place of the classic image, whose bytes stay as they were.
    std::optional<WideText> ShownWide_;
    std::optional<WideText> PreviousWide_;
    std::string Source_; // the file that the shown version was read from
};

// Text for a screen row: UTF-8 as code page 437, a character it lacks and a control as "?".
std::string ScreenTextFromUtf8(std::string_view text);

} // namespace tome
