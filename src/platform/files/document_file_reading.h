// Reading a document file someone sent: only an ordinary file is opened, never a folder,
// pipe or device, and only read, never run or mapped.
#pragma once

#include <cstddef>
#include <string>

namespace tome {

enum class FileReading {
    Read,    // bytes holds the whole file
    Missing, // nothing by that name
    Refused, // fault says why: not an ordinary file, unreadable or too large
};

struct FileBytes {
    FileReading Status = FileReading::Read;
    std::string Bytes;
    std::string Fault; // "tome: NAME: what is wrong", one line
};

// Reads the ordinary file at path whole, up to limit bytes. Anything else by that name is
// refused without being opened; a larger file is refused by its size before it is read.
FileBytes ReadDocumentBytes(const std::string& path, std::size_t limit);

} // namespace tome
