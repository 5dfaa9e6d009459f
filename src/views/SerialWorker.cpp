/*
 * Starts one thread that loops in Run, taking posted work from a queue under one mutex and running
 * it with the lock released. A single condition variable wakes the thread on Post and wakes
 * WaitForDone once the queue is empty and nothing runs. The destructor sets ending_ and joins, and
 * Run returns only on an empty queue, so posted work still runs.
 */
#include "SerialWorker.h"

namespace kiv {

// thread_ is declared last, so the lock, the queue and the flags exist before Run starts.
SerialWorker::SerialWorker() : thread_([this] { Run(); }) {}

SerialWorker::~SerialWorker() {
    {
        const std::lock_guard locked(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SerialWorker::Post(std::function<void()> work) {
    {
        const std::lock_guard locked(lock_);
        posted_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void SerialWorker::WaitForDone() {
    std::unique_lock locked(lock_);
    changed_.wait(locked, [this] { return posted_.empty() && !running_; });
}

void SerialWorker::Run() {
    std::unique_lock locked(lock_);
    for (;;) {
        changed_.wait(locked, [this] { return !posted_.empty() || ending_; });
        if (posted_.empty()) return;
        std::function<void()> work = std::move(posted_.front());
        posted_.pop_front();
        // Set before unlocking: the queue may now be empty, and WaitForDone must not return while
        // this work runs.
        running_ = true;
        locked.unlock();
        work();         // catches its own exceptions: they belong to the window's thread
        work = nullptr; // what it held goes before the waiters are told
        locked.lock();
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace kiv
