/*
 * Writes whole buffers to a descriptor so that a vanished reader shows as a false return instead
 * of a SIGPIPE, and turns CP437 text into UTF-8 for paths. WriteAll keeps a SigpipeHold for its
 * whole loop: the constructor blocks the signal, the destructor takes back one raised meanwhile
 * and then restores the thread's mask.
 */
#include "platform/posix_io.h"

#include "support/cp437.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace tome {

namespace {

sigset_t PipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool SigpipePending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Writes three bytes at most, so u must stay below 0x10000. For U+00E9 the two-byte branch gives
// 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

} // namespace

SigpipeHold::SigpipeHold() {
    sigset_t set = PipeSignal();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
    pendingBefore_ = SigpipePending();
}

SigpipeHold::~SigpipeHold() {
    // A SIGPIPE that was already waiting belongs to someone else and stays.
    if (!pendingBefore_ && SigpipePending()) {
        // Taken off before the old mask returns, or unblocking would deliver it; the zero timeout
        // keeps this from waiting.
        sigset_t set = PipeSignal();
        timespec none{};
        sigtimedwait(&set, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    SigpipeHold hold;
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> PathFromName(std::string_view name) {
    // A zero byte would cut the path short once it is passed on as a C string.
    if (name.find('\0') != std::string_view::npos)
        return std::nullopt;
    return Utf8FromCp437(name);
}

std::string Utf8FromCp437(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto c = static_cast<std::uint8_t>(ch);
        if (c < 0x80)
            out += ch;
        else
            AppendUtf8(out, Cp437ToUnicode(c));
    }
    return out;
}

} // namespace tome
