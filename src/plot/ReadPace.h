#pragma once

#include <algorithm>
#include <cstddef>

namespace kiv {

// How many rows the next step of a reading on the window's thread takes, so that a step lasts
// about StepMilliseconds whatever the machine's speed and load: the pace of the last step scaled
// to that time, never more than four times the last step (one quick step on a loaded machine
// proves little).
class ReadPace {
  public:
    static constexpr double StepMilliseconds = 20;
    static constexpr size_t FirstRows = 20'000, MinRows = 1'000, MaxRows = 2'000'000;

    size_t Rows() const { return rows_; }
    void Took(size_t rows, double milliseconds) {
        if (rows < MinRows) return; // a few appended rows tell nothing of the pace
        const double pace = double(rows) / std::max(milliseconds, 0.1);
        rows_ = std::clamp(size_t(pace * StepMilliseconds), MinRows, std::min(MaxRows, std::max(rows, MinRows) * 4));
    }

  private:
    size_t rows_ = FirstRows;
};

} // namespace kiv
