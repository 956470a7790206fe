// The files tome-pack reads and writes: whole-file reads with a limit, safe replacement.
#pragma once

#include <csignal>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tome {

// Reads the whole file at path; the fault names the path and the system's reason. A file of
// more than limit bytes is refused with limitText in the fault: an ordinary file by its size
// before it is read, a pipe or device as soon as it gives one byte more.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string_view limitText, std::string& bytes);

// A limit on a file's size and the words that refuse a file over it.
struct FileLimit {
    std::size_t Limit = 0;
    std::string_view Text;
};

// Reads the whole file at path as ReadWholeFile does, with the limit that limitOf gives for
// the file's first headBytes bytes (fewer when the file is shorter): so a file's kind, told by
// its magic number, decides how large it may be, and a pipe is still read no further than
// one byte past the limit.
std::optional<std::string> ReadWholeFileBy(const std::string& path, std::size_t headBytes,
                                           FileLimit (*limitOf)(std::string_view head),
                                           std::string& bytes);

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
    // Makes a file from the mkstemp pattern and watches it, the signals held in between so
    // that none can come while the file stands unwatched. The open descriptor, or -1.
    int CreateWatched(std::string& pattern);
    void Forget();

  private:
    struct sigaction Saved_[4] = {};
    bool Installed_[4] = {};
};

// Writes bytes to path through a temporary file in the same folder, renamed over path once it
// is complete, so path is never left half written, and a signal removes the temporary file.
// The file gets mode, less the umask. An existing path that is not an ordinary file (a
// symbolic link, device, pipe, socket or folder) is refused.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes,
                                       mode_t mode);

// How OUTPUT is written: to standard output ("-", or the very file standard output is), as a
// stream where it is (a pipe, a named pipe or /dev/null), or by replacing an ordinary file
// whole (the file a symbolic link leads to, the link kept).
enum class OutputWay { StandardOutput, Stream, Replace };
struct OutputTarget {
    OutputWay Way = OutputWay::Replace;
    std::string Path; // a stream's path, or the ordinary file to replace (links followed)
};

// Decides how output is written, or why it is not: a terminal, a socket, any other device, a
// folder and a link that leads nowhere are refused, named for what they are.
std::optional<std::string> ChooseOutput(const std::string& output, OutputTarget& target);

// Writes bytes as target says: standard output into out, a stream where it is, an ordinary
// file through ReplaceFile with mode.
std::optional<std::string> WriteOutput(const OutputTarget& target, std::string_view bytes,
                                       mode_t mode, std::ostream& out);

// The folder of the running program, from /proc/self/exe; empty when it cannot be found.
std::string ProgramFolder();

} // namespace tome
