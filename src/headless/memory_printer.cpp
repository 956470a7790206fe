#include "headless/memory_printer.h"

namespace tome {

bool MemoryPrinter::BeginJob(std::string_view title) {
    titles.emplace_back(title);
    jobs.emplace_back();
    inJob = true;
    return true;
}

bool MemoryPrinter::Write(const std::uint8_t* data, std::size_t size) {
    ++writes;
    if (bytes.size() + size > failAfter) {
        ++failedWrites;
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bytes += text;
    if (inJob)
        jobs.back() += text;
    return true;
}

bool MemoryPrinter::EndJob() {
    inJob = false;
    return true;
}

} // namespace tome
