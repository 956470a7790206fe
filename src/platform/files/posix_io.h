// Small POSIX helpers the file system and the printer stream share.
#pragma once

#include "output/ports.h"

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tome {

// Holds SIGPIPE back while it lives and takes away one that arose meanwhile, so a write to
// a pipe or socket whose reader went away fails with EPIPE instead of ending the program.
class SigpipeHold {
  public:
    SigpipeHold();
    ~SigpipeHold();
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

  private:
    sigset_t Saved_;
    bool PendingBefore_ = false;
};

// Writes all bytes to fd, going on after interrupts and short writes; false on an error.
// Async-signal-safe, so the terminal can be put back from a signal handler.
bool WriteEvery(int fd, const void* data, std::size_t size);
// WriteEvery with SIGPIPE held: a reader that went away is an error, not the program's end.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);

// WriteAll for a descriptor whose reader may stop taking bytes (a pipe or device): fd is
// written without blocking, and while it takes nothing wait is asked every 50 ms; any answer
// but Go ends the write. Stopped tells that wait ended it.
struct WaitedWrite {
    bool Written = false;
    bool Stopped = false;
};
WaitedWrite WriteWaiting(int fd, const std::uint8_t* data, std::size_t size, const WaitCheck& wait);

// How typed names become paths: the home folder that a leading "~/" stands for (none when
// empty) and whether the locale speaks UTF-8.
struct NameRules {
    std::string Home;
    bool Utf8 = true;
};

// A typed name (code page 437 bytes) as a Linux path: a leading "~/" is the home folder, as
// a shell reads it; in a UTF-8 locale bytes above 127 become the UTF-8 of their glyphs,
// in any other they stay as they are. None for a name holding a zero byte.
std::optional<std::string> PathFromName(std::string_view name, const NameRules& rules = {});

} // namespace tome
