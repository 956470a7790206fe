// The file system on Linux: names as typed, relative to the current folder or, after "~/",
// to the home folder.
#pragma once

#include "output/ports.h"
#include "platform/files/posix_io.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tome {

// Overwriting an existing ordinary file goes through a stand-in in the same folder (with the
// old file's owner and permissions) that is renamed over it once it is complete, so a
// cancelled or failed write leaves the old file as it was; where no stand-in can be made the
// old file is not written at all. A symbolic link is followed: the file it points to is the
// one replaced. The replaced file gets a new inode, so its other hard links keep the old text.
class PosixFileSystem : public FileSystem {
  public:
    PosixFileSystem() = default;
    explicit PosixFileSystem(NameRules rules) : Rules_(std::move(rules)) {}
    // beforeRename runs when a closing stand-in is on the disk and about to take its
    // target's name: the moment a test sends its signal.
    PosixFileSystem(NameRules rules, std::function<void()> beforeRename)
        : Rules_(std::move(rules)), BeforeRename_(std::move(beforeRename)) {}
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;

    NameState Examine(std::string_view name) override;
    FileHandle CreateFile(std::string_view name) override;
    FileHandle CreateReplacement(std::string_view name) override;
    FileHandle OpenInPlace(std::string_view name) override;
    bool WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size,
                   const WaitCheck& wait) override;
    bool CloseFile(FileHandle file) override;
    void DiscardFile(FileHandle file) override;

  private:
    struct OpenFile {
        int Fd = -1;
        std::string StandIn; // a stand-in's own path, empty for any other file
        std::string Target;  // the path the stand-in is renamed to
        std::string Created; // the path of a new file this made, empty for any other file
        bool Failed = false; // a write failed
        int SignalSlot = -1; // the path a signal must remove: a stand-in or a new file
    };
    NameRules Rules_;
    std::function<void()> BeforeRename_;
    std::vector<OpenFile> Open_;
    FileHandle Keep(OpenFile file);
    OpenFile* Find(FileHandle file);
};

} // namespace tome
