/*
 * Carries bytes to a descriptor to the last one and turns typed names into paths. WriteEvery is
 * the bare loop; WriteAll and WriteWaiting keep a SigpipeHold alive around their writes, so a
 * reader that went away shows as a failed write. WriteWaiting also makes the descriptor
 * non-blocking while it runs and asks the caller's check between polls.
 */
#include "platform/files/posix_io.h"

#include "support/cp437.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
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

} // namespace

SigpipeHold::SigpipeHold() {
    sigset_t set = PipeSignal();
    pthread_sigmask(SIG_BLOCK, &set, &Saved_);
    // Asked once the signal is blocked: a SIGPIPE raised from here on stays pending, where the
    // destructor finds it.
    PendingBefore_ = SigpipePending();
}

SigpipeHold::~SigpipeHold() {
    // A SIGPIPE that was already waiting belongs to someone else and stays.
    if (!PendingBefore_ && SigpipePending()) {
        sigset_t set = PipeSignal();
        // A zero timeout takes the signal without sleeping. It must be gone before the old mask
        // returns, or unblocking would deliver it.
        timespec none{};
        sigtimedwait(&set, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &Saved_, nullptr);
}

bool WriteEvery(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    SigpipeHold hold;
    return WriteEvery(fd, data, size);
}

WaitedWrite WriteWaiting(int fd, const std::uint8_t* data, std::size_t size,
                         const WaitCheck& wait) {
    constexpr int CheckEveryMs = 50; // how soon Esc is noticed
    SigpipeHold hold;
    // Without blocking, a write to a full pipe takes what fits and comes back at once.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    WaitedWrite result;
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is tested first, since such a write sets no errno to judge by.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        if (wait && wait() != PortWait::Go) {
            result.Stopped = true;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        // The result is not needed: after room, a timeout or an interrupt alike, the next write
        // tells how things stand.
        poll(&p, 1, CheckEveryMs);
    }
    if (flags >= 0 && (flags & O_NONBLOCK) == 0)
        fcntl(fd, F_SETFL, flags);
    result.Written = size == 0;
    return result;
}

std::optional<std::string> PathFromName(std::string_view name, const NameRules& rules) {
    if (name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string path;
    if (name.starts_with("~/") && !rules.Home.empty()) {
        path = rules.Home;
        // With Home "/home/a/" the name "~/b" gives "/home/a/b", and with Home "/" it gives "/b".
        if (path.ends_with('/'))
            path.pop_back();
        name.remove_prefix(1); // the slash stays
    }
    path += rules.Utf8 ? Utf8FromCp437(name) : std::string(name);
    return path;
}

} // namespace tome
