// The texts the benchmarks work on, kept in bench/data of the repository.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace tome::bench {

// The bytes of bench/data/NAME; empty when it cannot be read.
inline std::string BenchData(const std::string& name) {
    std::ifstream in(std::string(TOME_BENCH_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace tome::bench
