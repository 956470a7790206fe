// The two output ports: the file system that T writes to and the printer stream P sends to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tome {

// An open file of a FileSystem; NoFile when an operation gave none.
using FileHandle = int;
constexpr FileHandle NoFile = -1;

// Files named as the reader typed them, relative to the current folder. Every operation
// reports success or failure; none throws.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens the named file for reading and closes it again; true when the open worked.
    virtual bool OpenForReading(std::string_view name) = 0;
    // Creates the named file for writing, emptying it when it exists.
    virtual FileHandle CreateFile(std::string_view name) = 0;
    // Creates an empty stand-in for the existing file `name` in its folder, with its
    // permissions; closing the stand-in puts it in place of that file. NoFile when the
    // folder takes no new file or `name` is not an ordinary file.
    virtual FileHandle CreateReplacement(std::string_view name) = 0;
    // Hands bytes to the file.
    virtual bool WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size) = 0;
    // Closes the file; a stand-in then takes the place of the file it was made for. When a
    // write to the stand-in failed, or closing or putting it in place fails, the stand-in is
    // removed and the old file stays as it was.
    virtual bool CloseFile(FileHandle file) = 0;
    // Closes a stand-in and removes it, leaving the file it was made for untouched; any
    // other file is only closed.
    virtual void DiscardFile(FileHandle file) = 0;
    // Deletes the named file.
    virtual bool DeleteFile(std::string_view name) = 0;
};

// The status byte of a PC printer port, as the first parallel port reports it: bit 7 not
// busy, bit 5 out of paper, bit 4 selected, bit 3 I/O error.
namespace printer_status {
constexpr std::uint8_t NotBusy = 0x80;
constexpr std::uint8_t PaperOut = 0x20;
constexpr std::uint8_t Selected = 0x10;
constexpr std::uint8_t IoError = 0x08;
constexpr std::uint8_t Ready = NotBusy | Selected;
constexpr std::uint8_t Offline = IoError;
} // namespace printer_status

// The printer: a byte stream that passes every byte unchanged and delivers each write at
// once, and a status query made before a job.
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    // The printer's status byte (see printer_status).
    virtual std::uint8_t Status() = 0;
    // Starts one print job; a spooler opens a job named title, a device needs nothing.
    virtual bool BeginJob(std::string_view title) = 0;
    // Sends bytes; false when they did not all reach the stream.
    virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
    // Ends the job started last, handing a spooler what it was sent; false when that fails.
    virtual bool EndJob() = 0;
};

} // namespace tome
