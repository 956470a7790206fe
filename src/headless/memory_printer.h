// A printer in memory for tests: the bytes of each job, a chosen readiness, failing writes.
#pragma once

#include "output/ports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tome {

class MemoryPrinter : public PrinterPort {
  public:
    bool Ready(const WaitCheck& wait) override;
    bool BeginJob(std::string_view title) override;
    bool Write(const std::uint8_t* data, std::size_t size, const WaitCheck& wait) override;
    bool EndJob(const WaitCheck& wait) override;

    bool Online = true;
    // Writes fail once this many bytes have been taken (SIZE_MAX: never).
    std::size_t FailAfter = SIZE_MAX;
    // A slow spooler: Ready and EndJob ask wait this many times before they answer. A stream
    // that stalls once StallAt bytes were taken: each write then asks wait up to StallPolls
    // times and fails. An answer other than Go ends a wait at once, failed, and a write ended
    // so fails the rest of the job at once, EndJob too.
    unsigned WaitPolls = 0;
    std::size_t StallAt = SIZE_MAX;
    unsigned StallPolls = 1000;
    unsigned Asked = 0;      // how often wait was asked
    bool WriteEnded = false; // a write of the job was ended by wait

    std::string Bytes;             // everything that was sent, all jobs
    std::vector<std::string> Jobs; // each job's bytes
    std::vector<std::string> Titles;
    unsigned Writes = 0;
    unsigned FailedWrites = 0;
    bool InJob = false;
};

} // namespace tome
