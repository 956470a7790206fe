#include "headless/memory_file_system.h"

namespace tome {

std::string MemoryFileSystem::Text(const std::string& name) const {
    auto it = files.find(name);
    if (it == files.end())
        return {};
    return std::string(it->second.begin(), it->second.end());
}

NameKind MemoryFileSystem::Examine(std::string_view name) {
    std::string key(name);
    if (devices.count(key) != 0)
        return NameKind::Other;
    if (!Exists(key))
        return NameKind::Free;
    return writeProtected.count(key) != 0 ? NameKind::ReadOnlyFile : NameKind::File;
}

FileHandle MemoryFileSystem::CreateFile(std::string_view name) {
    std::string key(name);
    if (key.empty() || readOnly.count(key) != 0 || folderFull || Exists(key) ||
        devices.count(key) != 0)
        return NoFile;
    files[key].clear();
    open_.push_back({key, false, true, true, false, {}});
    ++openFiles;
    return static_cast<FileHandle>(open_.size() - 1);
}

FileHandle MemoryFileSystem::CreateReplacement(std::string_view name) {
    std::string key(name);
    if (folderFull || !Exists(key) || devices.count(key) != 0)
        return NoFile;
    open_.push_back({key, true, false, true, false, {}});
    ++openFiles;
    return static_cast<FileHandle>(open_.size() - 1);
}

FileHandle MemoryFileSystem::OpenInPlace(std::string_view name) {
    std::string key(name);
    if (devices.count(key) == 0)
        return NoFile;
    open_.push_back({key, false, false, true, false, {}});
    ++openFiles;
    return static_cast<FileHandle>(open_.size() - 1);
}

MemoryFileSystem::OpenFile* MemoryFileSystem::Find(FileHandle file) {
    if (file < 0 || static_cast<std::size_t>(file) >= open_.size() ||
        !open_[static_cast<std::size_t>(file)].open)
        return nullptr;
    return &open_[static_cast<std::size_t>(file)];
}

bool MemoryFileSystem::WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return false;
    writeSizes.push_back(size);
    if (size > spaceLeft) {
        f->failed = true;
        return false;
    }
    spaceLeft -= size;
    std::vector<std::uint8_t>& target = f->replacement ? f->pending : files[f->name];
    target.insert(target.end(), data, data + size);
    return true;
}

bool MemoryFileSystem::CloseFile(FileHandle file) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return false;
    f->open = false;
    --openFiles;
    if (closeFails || (f->replacement && f->failed))
        return false;
    if (f->replacement)
        files[f->name] = std::move(f->pending);
    return true;
}

void MemoryFileSystem::DiscardFile(FileHandle file) {
    OpenFile* f = Find(file);
    if (f == nullptr)
        return;
    f->open = false;
    --openFiles;
    if (f->created)
        files.erase(f->name);
}

} // namespace tome
