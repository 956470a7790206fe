// A printer in memory for tests: the bytes of each job, a chosen readiness, failing writes.
#pragma once

#include "output/ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tome {

class MemoryPrinter : public PrinterPort {
  public:
    bool Ready() override { return ready; }
    bool BeginJob(std::string_view title) override;
    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool EndJob() override;

    bool ready = true;
    // Writes fail once this many bytes have been taken (SIZE_MAX: never).
    std::size_t failAfter = SIZE_MAX;

    std::string bytes;             // everything that was sent, all jobs
    std::vector<std::string> jobs; // each job's bytes
    std::vector<std::string> titles;
    unsigned writes = 0;
    unsigned failedWrites = 0;
    bool inJob = false;
};

} // namespace tome
