// A file system in memory for tests: named files, write counts and failures on request.
#pragma once

#include "output/ports.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tome {

class MemoryFileSystem : public FileSystem {
  public:
    NameState Examine(std::string_view name) override;
    FileHandle CreateFile(std::string_view name) override;
    FileHandle CreateReplacement(std::string_view name) override;
    FileHandle OpenInPlace(std::string_view name) override;
    bool WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size,
                   const WaitCheck& wait) override;
    bool CloseFile(FileHandle file) override;
    void DiscardFile(FileHandle file) override;

    // The files by name, and a name's bytes as a string ("" when there is none).
    std::map<std::string, std::vector<std::uint8_t>> Files;
    std::string Text(const std::string& name) const;
    bool Exists(const std::string& name) const { return Files.count(name) != 0; }

    // Names that cannot be created (a folder that takes no file by that name).
    std::set<std::string> ReadOnly;
    // Existing files without write permission, and names that are devices (written in place,
    // their bytes collected in files).
    std::set<std::string> WriteProtected;
    std::set<std::string> Devices;
    // The folder takes no new file: neither a new name nor a stand-in can be created.
    bool FolderFull = false;
    // Bytes the disk still takes; a write that would pass it fails, writing nothing.
    std::size_t SpaceLeft = SIZE_MAX;
    // Closing fails (after the bytes were handed over).
    bool CloseFails = false;
    // A pipe whose reader stops once this many bytes were written in all: each write then
    // asks wait up to StallPolls times and fails, writing nothing; Asked counts the asks.
    std::size_t StallAt = SIZE_MAX;
    unsigned StallPolls = 1000;
    unsigned Asked = 0;

    // Each WriteFile call's size, and how many files are open now.
    std::vector<std::size_t> WriteSizes;
    int OpenFiles = 0;

  private:
    std::size_t Written_ = 0; // bytes written in all, for StallAt
    struct OpenFile {
        std::string Name;
        bool Replacement = false;
        bool Created = false;
        bool Open = false;
        bool Failed = false;               // a write to it failed
        std::vector<std::uint8_t> Pending; // a stand-in's bytes until it takes the old place
    };
    std::vector<OpenFile> Open_;
    OpenFile* Find(FileHandle file);
};

} // namespace tome
