// A scratch folder for tests of the Linux ports, removed with everything in it.
#pragma once

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tome::test {

struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string Path(const std::string& name) const { return Root + "/" + name; }
    std::string Root;
};

std::string ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const std::string& text, unsigned mode = 0644);
// The names in a folder, "." and ".." left out.
std::size_t EntryCount(const std::string& folder);

// Takes the effective user and group of nobody while it lives, when running as root, so
// that folder permissions apply; as any other user it does nothing.
struct AsOrdinaryUser {
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    bool Switched = false;
};

inline ScratchFolder::ScratchFolder() {
    char name[] = "/tmp/tome-test-XXXXXX";
    Root = mkdtemp(name);
    chmod(Root.c_str(), 0755); // an ordinary user must be able to reach into it
}

inline ScratchFolder::~ScratchFolder() {
    std::string command = "chmod -R u+rwx '" + Root + "' && rm -rf '" + Root + "'";
    if (std::system(command.c_str()) != 0)
        return;
}

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWhole(const std::string& path, const std::string& text, unsigned mode) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

inline std::size_t EntryCount(const std::string& folder) {
    std::size_t count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                ++count;
        }
        closedir(dir);
    }
    return count;
}

inline AsOrdinaryUser::AsOrdinaryUser() {
    if (geteuid() != 0)
        return;
    Switched = setegid(65534) == 0 && seteuid(65534) == 0;
}

inline AsOrdinaryUser::~AsOrdinaryUser() {
    if (Switched) {
        if (seteuid(0) != 0 || setegid(0) != 0)
            std::abort();
    }
}

} // namespace tome::test
