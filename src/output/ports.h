// The two output ports: the file system that T writes to and the printer stream P sends to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tome {

// An open file of a FileSystem; NoFile when an operation gave none.
using FileHandle = int;
constexpr FileHandle NoFile = -1;

// What a port does next while it waits for the other side (a spooler's answer, a write the
// other side does not take), asked every 50 ms: goes on; gives up (Esc), ending what it waits
// for; or leaves that as it is, as the reader is ending at once.
enum class PortWait : std::uint8_t { Go, GiveUp, Leave };
// Asked during such a wait; an empty one always answers Go.
using WaitCheck = std::function<PortWait()>;

// What a name stands for when T is about to write to it.
enum class NameKind {
    Free,         // nothing by that name (or nothing the file system could look at)
    Folder,       // a folder, which takes no text
    File,         // an ordinary file, replaced whole by a stand-in
    ReadOnlyFile, // an ordinary file that is not to be written (no write permission)
    Other,        // a device, pipe or other special file, written to where it is
};

// Which file a directory entry is: its device and inode numbers.
struct FileId {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const FileId&) const = default;
};

// What a name stood for when it was looked up: its kind and which file that was (the name's
// own entry and, for a symbolic link, the file it leads to). Two looks that differ mean the
// name was given to another file, or to a link, in between.
struct NameState {
    NameKind Kind = NameKind::Free;
    FileId Entry;
    FileId Target;
    bool operator==(const NameState&) const = default;
};

// Files named as the reader typed them, relative to the current folder. Every operation
// reports success or failure; none throws. No operation ever empties an existing ordinary
// file or writes over it in place, and only a file an operation made itself is ever removed.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Looks the name up without opening it: any file by that name counts, readable or not.
    virtual NameState Examine(std::string_view name) = 0;
    // Creates a new file by that name; NoFile when the name is taken or the folder takes no
    // new file.
    virtual FileHandle CreateFile(std::string_view name) = 0;
    // Creates an empty stand-in for the existing file `name` in its folder, with its
    // owner and permissions; closing the stand-in puts it in place of that file. NoFile when
    // the folder takes no new file, the owner cannot be kept or `name` is not an ordinary file.
    virtual FileHandle CreateReplacement(std::string_view name) = 0;
    // Opens an existing device or pipe for writing; NoFile for an ordinary file or folder.
    virtual FileHandle OpenInPlace(std::string_view name) = 0;
    // Hands bytes to the file; while a device or pipe takes none, wait is asked, and any
    // answer but Go ends the write, failed.
    virtual bool WriteFile(FileHandle file, const std::uint8_t* data, std::size_t size,
                           const WaitCheck& wait) = 0;
    // Closes the file; a stand-in then takes the place of the file it was made for. When a
    // write to the stand-in failed, or closing or putting it in place fails, the stand-in is
    // removed and the old file stays as it was.
    virtual bool CloseFile(FileHandle file) = 0;
    // Closes the file and removes it when CreateFile or CreateReplacement made it: a new file
    // goes, a stand-in goes and leaves the file it was made for untouched; a device or pipe
    // is only closed.
    virtual void DiscardFile(FileHandle file) = 0;
};

// The printer: a byte stream that passes every byte unchanged and delivers each write at
// once, and a readiness query made before a job.
class PrinterPort {
  public:
    virtual ~PrinterPort() = default;
    // True when a job can start now: not busy, selected, paper present and no error. A
    // spooler's answer is waited for asking wait; any answer but Go makes it not ready.
    virtual bool Ready(const WaitCheck& wait) = 0;
    // Starts one print job; a spooler opens a job named title, a device needs nothing.
    virtual bool BeginJob(std::string_view title) = 0;
    // Sends bytes; false when they did not all reach the stream. While the stream takes
    // none, wait is asked; any answer but Go ends the write, failed, and the job with it.
    virtual bool Write(const std::uint8_t* data, std::size_t size, const WaitCheck& wait) = 0;
    // Ends the job started last, handing a spooler what it was sent; false when that fails or
    // a write of the job was ended. The spooler is waited for asking wait (see PortWait).
    virtual bool EndJob(const WaitCheck& wait) = 0;
};

} // namespace tome
