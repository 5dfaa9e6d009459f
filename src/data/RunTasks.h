#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kiv {

// The threads a parallel step uses unless told otherwise: the machine's cores, at most eight, since
// the steps are bound by memory and gain nothing beyond.
constexpr unsigned MaxTaskThreads = 8;
inline unsigned MachineTaskThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, MaxTaskThreads);
}

// Runs task(0) .. task(count - 1) on up to `threads` threads, the calling one included. The first
// failure stops the tasks not yet started, tells the running ones through `stop`, and is rethrown
// here once every thread has ended.
template <typename Task> void RunTasks(size_t count, unsigned threads, std::atomic<bool>& stop, Task&& task) {
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        for (size_t i; !stop.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads && t < count; ++t)
            helpers.emplace_back(work);
    } catch (...) {
        // No thread or no memory for one: fewer threads only make it slower.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace kiv
