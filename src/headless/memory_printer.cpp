#include "headless/memory_printer.h"

namespace tome {

namespace {

// Asks wait up to polls times; true when every answer was Go.
bool WaitedThrough(const WaitCheck& wait, unsigned polls, unsigned& asked) {
    for (unsigned i = 0; i < polls; ++i) {
        ++asked;
        if (wait && wait() != PortWait::Go)
            return false;
    }
    return true;
}

} // namespace

bool MemoryPrinter::Ready(const WaitCheck& wait) {
    return WaitedThrough(wait, WaitPolls, Asked) && Online;
}

bool MemoryPrinter::BeginJob(std::string_view title) {
    Titles.emplace_back(title);
    Jobs.emplace_back();
    InJob = true;
    return true;
}

bool MemoryPrinter::Write(const std::uint8_t* data, std::size_t size, const WaitCheck& wait) {
    ++Writes;
    if (WriteEnded || Bytes.size() + size > StallAt) {
        ++FailedWrites;
        // A job whose write was ended fails its later writes at once, as the ports do.
        WriteEnded = WriteEnded || !WaitedThrough(wait, StallPolls, Asked);
        return false;
    }
    if (Bytes.size() + size > FailAfter) {
        ++FailedWrites;
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Bytes += text;
    if (InJob)
        Jobs.back() += text;
    return true;
}

bool MemoryPrinter::EndJob(const WaitCheck& wait) {
    InJob = false;
    bool ended = WriteEnded;
    WriteEnded = false;
    return !ended && WaitedThrough(wait, WaitPolls, Asked);
}

} // namespace tome
