// A printer in memory for tests: the bytes of each job, a chosen readiness, failing writes.
#pragma once

#include "output/ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tome {

class MemoryPrinter : public PrinterPort {
  public:
    bool Ready() override { return Online; }
    bool BeginJob(std::string_view title) override;
    bool Write(const std::uint8_t* data, std::size_t size) override;
    bool EndJob() override;

    bool Online = true;
    // Writes fail once this many bytes have been taken (SIZE_MAX: never).
    std::size_t FailAfter = SIZE_MAX;

    std::string Bytes;             // everything that was sent, all jobs
    std::vector<std::string> Jobs; // each job's bytes
    std::vector<std::string> Titles;
    unsigned Writes = 0;
    unsigned FailedWrites = 0;
    bool InJob = false;
};

} // namespace tome
