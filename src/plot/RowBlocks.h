#pragma once

#include "RunTasks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace kiv {

// A column and the length it is to have.
template <typename Column> struct ColumnSize {
    Column& column;
    size_t size;
};
template <typename Column> ColumnSize(Column&, size_t) -> ColumnSize<Column>;

// Sizes every column, or, when memory runs out, none: one column grown alone would leave a point's
// values of different lengths, and a reader would take another point's values for it. Room for all
// comes first (what throws); sizing within the room then allocates nothing.
template <typename... Columns> void ResizeTogether(ColumnSize<Columns>... sized) {
    (sized.column.reserve(sized.size), ...);
    (sized.column.resize(sized.size), ...);
}

// Reading shown rows into columns of points in parallel with no second copy: the columns are
// grown by the most the rows can give, each block of rows writes its points from its own place
// on (`slotsPerRow` places per row), and then the blocks' points are moved down behind each other.
// What lies before `base` is neither moved nor read, so another thread may read it meanwhile.
class RowBlocks {
  public:
    RowBlocks(size_t firstShown, size_t count, size_t rowsPerBlock)
        : first_(firstShown), count_(count), rowsPerBlock_(rowsPerBlock),
          written_((count + rowsPerBlock - 1) / rowsPerBlock) {}

    // read(firstRow, endRow, slot) reads shown rows [firstRow, endRow) into the places from `slot`
    // (counted from base) on and returns how many it wrote.
    template <typename Read> void Run(unsigned threads, size_t slotsPerRow, Read&& read) {
        std::atomic<bool> stop{false};
        RunTasks(written_.size(), threads, stop, [&](size_t block) {
            const size_t begin = first_ + block * rowsPerBlock_, end = std::min(first_ + count_, begin + rowsPerBlock_);
            written_[block] = read(begin, end, block * rowsPerBlock_ * slotsPerRow);
        });
        slotsPerBlock_ = rowsPerBlock_ * slotsPerRow;
    }
    const std::vector<size_t>& Written() const { return written_; }
    size_t Total() const {
        size_t total = 0;
        for (size_t n : written_)
            total += n;
        return total;
    }
    // Closes the gaps between the blocks' points in one column that starts its new places at `base`,
    // and cuts it to the points written.
    template <typename Column> void Close(Column& column, size_t base, size_t perSlot = 1) const {
        size_t to = base;
        for (size_t block = 0; block < written_.size(); ++block) {
            const auto from = column.begin() + ptrdiff_t((base + block * slotsPerBlock_) * perSlot);
            if (to != base + block * slotsPerBlock_)
                std::copy(from, from + ptrdiff_t(written_[block] * perSlot), column.begin() + ptrdiff_t(to * perSlot));
            to += written_[block];
        }
        column.resize(to * perSlot);
    }

  private:
    size_t first_, count_, rowsPerBlock_, slotsPerBlock_ = 0;
    std::vector<size_t> written_;
};

} // namespace kiv
