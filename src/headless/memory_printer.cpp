#include "headless/memory_printer.h"

namespace tome {

bool MemoryPrinter::BeginJob(std::string_view title) {
    Titles.emplace_back(title);
    Jobs.emplace_back();
    InJob = true;
    return true;
}

bool MemoryPrinter::Write(const std::uint8_t* data, std::size_t size) {
    ++Writes;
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

bool MemoryPrinter::EndJob() {
    InJob = false;
    return true;
}

} // namespace tome
