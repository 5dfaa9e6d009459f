#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace kiv {

// Shared between a load, which may run on another thread, and whoever watches it: the load
// publishes how far it is, the watcher may ask it to stop. Counters only grow during one load.
struct LoadProgress {
    std::atomic<bool> cancelRequested{false};
    std::atomic<uint64_t> bytesTotal{0}; // the file's size as the load found it
    // Reaches bytesTotal when the load is done: reading fills the first quarter (ReadShare),
    // splitting the text the rest; splitting takes several times as long as reading.
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<uint64_t> rows{0}; // rows built so far

    // Tests stop a load at a chosen point: it counts as asked to stop once rows reaches this.
    uint64_t cancelAtRows = UINT64_MAX;

    void RequestCancel() { cancelRequested.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const {
        return cancelRequested.load(std::memory_order_relaxed) ||
               rows.load(std::memory_order_relaxed) >= cancelAtRows;
    }
    static constexpr uint64_t ReadShare(uint64_t bytes) { return bytes / 4; }
};

// Ends a load that was asked to stop; the table keeps the rows it had.
class LoadCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "load cancelled"; }
};

// Throws LoadCancelled when the watcher asked to stop; a load calls it between steps.
inline void ThrowIfCancelled(const LoadProgress* progress) {
    if (progress && progress->CancelRequested()) throw LoadCancelled();
}

} // namespace kiv
