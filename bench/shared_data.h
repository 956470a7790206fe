// The texts the benchmarks work on, read from the team's shared data folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace tome::bench {

// The bytes of data/NAME in the shared folder; empty when it cannot be read.
inline std::string SharedData(const std::string& name) {
    std::ifstream in(std::string(TOME_SHARED_DIR) + "/data/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace tome::bench
