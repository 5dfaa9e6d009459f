#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kiv {

// One thread of its own that runs what is posted to it, in order. Its hand-overs are the standard
// library's, which the thread checker sees; a pool inside a Qt not built with it hands work to an
// idle thread in a way it cannot see.
class SerialWorker {
  public:
    SerialWorker();
    // Runs what is still posted, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void Post(std::function<void()> work);
    // Returns once nothing posted is waiting or running.
    void WaitForDone();

  private:
    void Run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> posted_;
    bool running_ = false;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace kiv
