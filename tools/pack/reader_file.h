// The raw document image inside a reader executable, and the files tome-pack reads and writes.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tome {

// Finds the raw image in reader: it starts right after the only copy of ImageMarker. Gives a
// fault when the marker is missing, stands more than once, or the image after it is cut short.
std::optional<std::string> FindImage(std::string_view reader, std::size_t& offset);

// Copies reader into output with raw (RawImageSize bytes) in place of its image.
std::optional<std::string> WriteReader(std::string_view reader,
                                       const std::vector<std::uint8_t>& raw, std::string& output);

// Copies the raw image out of reader.
std::optional<std::string> ExtractImage(std::string_view reader, std::vector<std::uint8_t>& raw);

// Reads the whole file at path; the fault names the path and the system's reason. A file of
// more than limit bytes is refused with limitText in the fault: an ordinary file by its size
// before it is read, a pipe or device as soon as it gives one byte more.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string_view limitText, std::string& bytes);

// The read, write and execute bits of the file at path.
std::optional<std::string> FileMode(const std::string& path, mode_t& mode);

// While it lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the watched temporary file
// before they end tome-pack as they would have (a signal ignored at start stays ignored).
class TemporaryGuard {
  public:
    TemporaryGuard();
    ~TemporaryGuard();
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;
    void Watch(const std::string& path);
    void Forget();

  private:
    struct sigaction saved_[4] = {};
    bool installed_[4] = {};
};

// Writes bytes to path through a temporary file in the same folder, renamed over path once it
// is complete, so path is never left half written, and a signal removes the temporary file.
// The file gets mode, less the umask. An existing path that is neither an ordinary file nor
// a symbolic link (a device, pipe, socket or folder) is refused.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes,
                                       mode_t mode);

// The folder of the running program, from /proc/self/exe; empty when it cannot be found.
std::string ProgramFolder();

} // namespace tome
