// A fixed table of paths that signal handlers can reach without allocating or locking.
#include "platform/files/exit_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tome {

namespace {

constexpr int Slots = 4;
constexpr std::size_t PathCapacity = 4096;

struct CleanupSlot {
    volatile std::sig_atomic_t InUse = 0;
    char Path[PathCapacity] = {};
};

// Reached from signal handlers, so it cannot live in the reader's state.
CleanupSlot cleanupSlots[Slots];

} // namespace

int RemoveOnSignal(std::string_view path) {
    if (path.empty() || path.size() >= PathCapacity)
        return -1;
    for (int i = 0; i < Slots; ++i) {
        if (!cleanupSlots[i].InUse) {
            std::memcpy(cleanupSlots[i].Path, path.data(), path.size());
            cleanupSlots[i].Path[path.size()] = '\0';
            std::atomic_signal_fence(std::memory_order_seq_cst);
            cleanupSlots[i].InUse = 1;
            return i;
        }
    }
    return -1;
}

void ForgetOnSignal(int slot) {
    if (slot >= 0 && slot < Slots)
        cleanupSlots[slot].InUse = 0;
}

void RunSignalCleanup() {
    for (CleanupSlot& slot : cleanupSlots) {
        if (slot.InUse)
            unlink(slot.Path);
    }
}

} // namespace tome
