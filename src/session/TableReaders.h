#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The readers of the open report's table that work away from the window's thread (an export, a
// PDF, a printout, a big copy): each holds a Registration while it may read the rows. Before the
// table changes, the session stops every registered reader through the function it registered,
// which returns only once that reader reads the table no more (it asks the worker to stop and
// joins it). The session also starts no change of its own accord while one is registered. Used on
// the window's thread; a Registration may outlive the registry.
class TableReaders {
    struct State;

  public:
    TableReaders();
    ~TableReaders();
    TableReaders(const TableReaders&) = delete;
    TableReaders& operator=(const TableReaders&) = delete;

    // Held by a reader while it may read the rows; releasing it says it is done.
    class Registration {
      public:
        Registration() = default;
        Registration(Registration&& other) noexcept { swap(other); }
        Registration& operator=(Registration&& other) noexcept {
            Registration(std::move(other)).swap(*this);
            return *this;
        }
        ~Registration() { Release(); }
        void Release() noexcept;
        explicit operator bool() const { return !state_.expired(); }

      private:
        friend class TableReaders;
        Registration(std::weak_ptr<State> state, uint64_t id) : state_(std::move(state)), id_(id) {}
        void swap(Registration& other) noexcept {
            std::swap(state_, other.state_);
            std::swap(id_, other.id_);
        }
        std::weak_ptr<State> state_;
        uint64_t id_ = 0;
    };

    // `stop` must end the reader's reading of the table before it returns; it is called at most
    // once, on the window's thread, and may release the registration itself.
    [[nodiscard]] Registration Register(std::function<void()> stop);
    bool Empty() const;
    // Stops every registered reader, newest first; afterwards none is registered.
    void StopAll();

  private:
    std::shared_ptr<State> state_;
};
