#include "RowOrder.h"

#include "NumberText.h"
#include "RunTasks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace kiv {

namespace {

constexpr size_t BlockRecords = size_t(1) << 16;

// Sorts pieces on the threads, then merges them pairwise.
template <typename T, typename Less> void ParallelSort(std::vector<T>& items, Less less, unsigned threads) {
    const size_t pieces = items.size() < BlockRecords ? 1 : std::max<size_t>(1, threads);
    std::vector<size_t> bounds(pieces + 1);
    for (size_t p = 0; p <= pieces; ++p)
        bounds[p] = items.size() * p / pieces;
    std::atomic<bool> stop{false};
    RunTasks(pieces, threads, stop,
             [&](size_t p) { std::sort(items.begin() + ptrdiff_t(bounds[p]), items.begin() + ptrdiff_t(bounds[p + 1]), less); });
    for (size_t width = 1; width < pieces; width *= 2)
        for (size_t p = 0; p + width < pieces; p += 2 * width)
            std::inplace_merge(items.begin() + ptrdiff_t(bounds[p]), items.begin() + ptrdiff_t(bounds[p + width]),
                               items.begin() + ptrdiff_t(bounds[std::min(pieces, p + 2 * width)]), less);
}

struct NumberKey {
    double value;
    uint32_t group;
};
struct TextKey {
    std::string_view value;
    uint32_t group;
};

} // namespace

std::vector<uint32_t> SortedRows(const MeasurementTable& table, int column, SortDirection direction,
                                 unsigned threads) {
    if (threads == 0) threads = MachineTaskThreads();
    const size_t records = table.RecordCount();
    const auto tableRow = [&](size_t record) { return static_cast<uint32_t>(table.Record(record).RowNo() - 1); };

    // Groups of shown records, each [leaders[g], leaders[g + 1]): a row with the block lines under
    // it that are shown. Those of the first nine lines come first, as line order has them.
    std::vector<uint32_t> leaders;
    size_t headerGroups = 0;
    bool previousAttached = false; // the previous shown row was a block line under its shown TXT line
    for (size_t i = 0; i < records; ++i) {
        const uint32_t row = tableRow(i);
        bool attached = false;
        if (i > 0 && table.Row(row).InTextBlock()) {
            const uint32_t previous = tableRow(i - 1);
            // The TXT line is the last line before this one outside a block: the previous shown
            // row, or one the previous shown row also belongs under, unless a hidden one.
            uint32_t between = row - 1;
            while (between > previous && table.Row(between).InTextBlock())
                --between;
            if (between == previous) attached = table.Row(previous).InTextBlock() ? previousAttached : true;
        }
        previousAttached = attached;
        if (attached) continue;
        leaders.push_back(static_cast<uint32_t>(i));
        if (row < HeaderRowLimit - 1) headerGroups = leaders.size();
    }
    const size_t groups = leaders.size();
    leaders.push_back(static_cast<uint32_t>(records));

    // Each sorted group's key: its number, or NaN for a text, read in blocks on the threads.
    const size_t sorted = groups - headerGroups;
    std::vector<double> numbers(sorted);
    std::atomic<bool> stop{false};
    RunTasks((sorted + BlockRecords - 1) / BlockRecords, threads, stop, [&](size_t block) {
        const size_t end = std::min(sorted, (block + 1) * BlockRecords);
        for (size_t k = block * BlockRecords; k < end; ++k) {
            const RowView row = table.Record(leaders[headerGroups + k]);
            if (column == MeasurementTable::RowNoField)
                numbers[k] = double(row.RowNo());
            else
                numbers[k] = NumberText(row.Text(column)).value_or(std::numeric_limits<double>::quiet_NaN());
        }
    });
    std::vector<NumberKey> numberKeys;
    std::vector<TextKey> textKeys;
    for (size_t k = 0; k < sorted; ++k) {
        const auto group = static_cast<uint32_t>(headerGroups + k);
        if (std::isnan(numbers[k]))
            textKeys.push_back({table.Record(leaders[group]).Text(column), group});
        else
            numberKeys.push_back({numbers[k], group});
    }
    numbers = {};
    // Ties go by group, which is line order.
    if (direction == SortDirection::Ascending) {
        ParallelSort(numberKeys, [](const NumberKey& a, const NumberKey& b) {
            return a.value < b.value || (a.value == b.value && a.group < b.group);
        }, threads);
        ParallelSort(textKeys, [](const TextKey& a, const TextKey& b) {
            const int order = a.value.compare(b.value);
            return order < 0 || (order == 0 && a.group < b.group);
        }, threads);
    } else {
        ParallelSort(numberKeys, [](const NumberKey& a, const NumberKey& b) {
            return a.value > b.value || (a.value == b.value && a.group < b.group);
        }, threads);
        ParallelSort(textKeys, [](const TextKey& a, const TextKey& b) {
            const int order = a.value.compare(b.value);
            return order > 0 || (order == 0 && a.group < b.group);
        }, threads);
    }

    std::vector<uint32_t> rows;
    rows.reserve(records);
    const auto addGroup = [&](size_t group) {
        for (size_t i = leaders[group]; i < leaders[group + 1]; ++i)
            rows.push_back(tableRow(i));
    };
    for (size_t group = 0; group < headerGroups; ++group)
        addGroup(group);
    for (const NumberKey& key : numberKeys)
        addGroup(key.group);
    for (const TextKey& key : textKeys)
        addGroup(key.group);
    return rows;
}

} // namespace kiv
