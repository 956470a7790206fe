#include "headless/memory_file_system.h"

namespace tome {

std::string MemoryFileSystem::Text(const std::string& name) const {
    auto it = Files.find(name);
    if (it == Files.end())
        return {};
    return std::string(it->second.begin(), it->second.end());
}

NameState MemoryFileSystem::Examine(std::string_view name) {
    std::string key(name);
    // Devices are looked at first because a device that was written to has an entry in Files as
    // well and would otherwise pass for an ordinary file.
    if (Devices.count(key) != 0)
        return {NameKind::Other, {}, {}};
    if (!Exists(key))
        return {NameKind::Free, {}, {}};
    return {WriteProtected.count(key) != 0 ? NameKind::ReadOnlyFile : NameKind::File, {}, {}};
}

FileHandle MemoryFileSystem::CreateFile(std::string_view name) {
    std::string key(name);
    if (key.empty() || ReadOnly.count(key) != 0 || FolderFull || Exists(key) ||
        Devices.count(key) != 0)
        return NoFile;
    // The empty entry is made at once, so the name counts as taken even before the first write.
    Files[key].clear();
    Open_.push_back({key, false, true, true, false, {}});
    ++OpenFiles;
    return static_cast<FileHandle>(Open_.size() - 1);
}

FileHandle MemoryFileSystem::CreateReplacement(std::string_view name) {
    std::string key(name);
    if (FolderFull || !Exists(key) || Devices.count(key) != 0)
        return NoFile;
    Open_.push_back({key, true, false, true, false, {}});
    ++OpenFiles;
    return static_cast<FileHandle>(Open_.size() - 1);
}

FileHandle MemoryFileSystem::OpenInPlace(std::string_view name) {
    std::string key(name);
    if (Devices.count(key) == 0)
        return NoFile;
    Open_.push_back({key, false, false, true, false, {}});
    ++OpenFiles;
    return static_cast<FileHandle>(Open_.size() - 1);
}

// The pointer leads into Open_, so it holds only until the next file is opened, when the vector
// may move.
MemoryFileSystem::OpenFile* MemoryFileSystem::Find(FileHandle file) {
    if (file < 0 || static_cast<std::size_t>(file) >= Open_.size() ||
        !Open_[static_cast<std::size_t>(file)].Open)
        return nullptr;
    return &Open_[static_cast<std::size_t>(file)];
}

bool MemoryFileSystem::WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size,
                                 const WaitCheck& wait) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return false;
    WriteSizes.push_back(size);
    // The write counts as a whole: with StallAt 10 and 8 bytes written, 2 more pass and 3 stall.
    if (Written_ + size > StallAt) {
        for (unsigned i = 0; i < StallPolls; ++i) {
            ++Asked;
            if (wait && wait() != PortWait::Go)
                break;
        }
        f->Failed = true;
        return false;
    }
    Written_ += size;
    if (size > SpaceLeft) {
        f->Failed = true;
        return false;
    }
    SpaceLeft -= size;
    std::vector<std::uint8_t>& target = f->Replacement ? f->Pending : Files[f->Name];
    target.insert(target.end(), data, data + size);
    return true;
}

bool MemoryFileSystem::CloseFile(FileHandle file) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return false;
    f->Open = false;
    --OpenFiles;
    if (CloseFails || (f->Replacement && f->Failed))
        return false;
    if (f->Replacement)
        Files[f->Name] = std::move(f->Pending);
    return true;
}

void MemoryFileSystem::DiscardFile(FileHandle file) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return;
    f->Open = false;
    --OpenFiles;
    if (f->Created)
        Files.erase(f->Name);
}

} // namespace tome
