#include "TableReaders.h"

struct TableReaders::State {
    mutable std::mutex mutex;
    std::map<uint64_t, std::function<void()>> stops;
    uint64_t next = 1;
};

TableReaders::TableReaders() : state_(std::make_shared<State>()) {}

// Whoever still holds a registration finds the registry gone and has nothing to release.
TableReaders::~TableReaders() = default;

TableReaders::Registration TableReaders::Register(std::function<void()> stop) {
    std::lock_guard lock(state_->mutex);
    const uint64_t id = state_->next++;
    state_->stops.emplace(id, std::move(stop));
    return Registration(state_, id);
}

void TableReaders::Registration::Release() noexcept {
    if (const std::shared_ptr<State> state = state_.lock()) {
        std::lock_guard lock(state->mutex);
        state->stops.erase(id_);
    }
    state_.reset();
}

bool TableReaders::Empty() const {
    std::lock_guard lock(state_->mutex);
    return state_->stops.empty();
}

void TableReaders::StopAll() {
    for (;;) {
        std::function<void()> stop;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->stops.empty()) return;
            // Taken out before it runs: a stop that releases its own registration, or starts a
            // reader anew, never makes this loop call it twice.
            auto newest = std::prev(state_->stops.end());
            stop = std::move(newest->second);
            state_->stops.erase(newest);
        }
        if (stop) stop();
    }
}
