#include "LiveTemporaries.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kiv {
namespace {

// A slot goes Free -> Filling -> Live -> Free; the signal handler takes a Live slot to Removed.
enum SlotState : int { Free, Filling, Live, Removed };

struct Slot {
    std::atomic<int> state{Free};
    char path[4096];
};

std::array<Slot, 64> slots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only use lock-free atomics");

#ifndef _WIN32
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(EndingSignals)];

void RemoveLive(int signalNumber, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        int live = Live;
        if (slot.state.compare_exchange_strong(live, Removed)) ::unlink(slot.path);
    }
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (EndingSignals[i] != signalNumber) continue;
        const struct sigaction& before = previous[i];
        if (before.sa_flags & SA_SIGINFO) {
            before.sa_sigaction(signalNumber, info, context);
        } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
            before.sa_handler(signalNumber);
        } else {
            // The default action, once this handler returns and the signal is no longer blocked.
            ::sigaction(signalNumber, &before, nullptr);
            ::raise(signalNumber);
        }
    }
    errno = savedErrno;
}
#endif

} // namespace

int LiveTemporaries::Remember(const std::string& nativePath) {
    if (nativePath.size() >= sizeof(Slot::path)) return -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        int free = Free;
        if (!slots[i].state.compare_exchange_strong(free, Filling)) continue;
        std::memcpy(slots[i].path, nativePath.c_str(), nativePath.size() + 1);
        slots[i].state.store(Live);
        return int(i);
    }
    return -1;
}

void LiveTemporaries::Forget(int ticket) {
    if (ticket < 0) return;
    int live = Live;
    // A slot a signal handler took stays taken: the handler may still be reading its name, and a
    // process that lives on after such a signal can spare it.
    slots[size_t(ticket)].state.compare_exchange_strong(live, Free);
}

void LiveTemporaries::RemoveOnSignals() {
#ifndef _WIN32
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    for (size_t i = 0; i < std::size(EndingSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(EndingSignals[i], nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        previous[i] = current;
        struct sigaction removing {};
        removing.sa_sigaction = RemoveLive;
        removing.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&removing.sa_mask);
        ::sigaction(EndingSignals[i], &removing, nullptr);
    }
#endif
}

} // namespace kiv
