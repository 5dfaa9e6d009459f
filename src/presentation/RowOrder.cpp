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

// Splits the range around a sampled middle value and sorts the parts on threads of their own: no
// merge, so no second buffer. `less` must be a strict total order (ties broken by group).
template <typename Iterator, typename Less> void ParallelSort(Iterator first, Iterator last, Less less, unsigned threads) {
    const size_t size = size_t(last - first);
    if (threads < 2 || size < BlockRecords) {
        std::sort(first, last, less);
        return;
    }
    constexpr size_t Samples = 255;
    std::vector<typename Iterator::value_type> samples;
    for (size_t k = 0; k < Samples; ++k)
        samples.push_back(first[ptrdiff_t(size * (2 * k + 1) / (2 * Samples))]);
    std::nth_element(samples.begin(), samples.begin() + Samples / 2, samples.end(), less);
    const auto pivot = samples[Samples / 2];
    const Iterator middle = std::partition(first, last, [&](const auto& item) { return less(item, pivot); });
    std::atomic<bool> stop{false};
    RunTasks(2, 2, stop, [&](size_t part) {
        if (part == 0)
            ParallelSort(first, middle, less, threads / 2);
        else
            ParallelSort(middle, last, less, threads - threads / 2);
    });
}

// A group's key and its first table row, by which ties go (line order). Nearly every group is one
// row: those say so, and the order is written without looking the group up.
constexpr uint32_t OneRow = UINT32_MAX;
struct NumberKey {
    double value;
    uint32_t row;
    uint32_t group; // OneRow for a group of one row
};
struct TextKey {
    std::string_view value;
    uint32_t row;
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

    // Each sorted group's key, its number or NaN for a text, read in blocks on the threads; the
    // texts then move behind the numbers and take their text.
    const size_t sorted = groups - headerGroups;
    std::vector<NumberKey> numberKeys(sorted);
    std::atomic<bool> stop{false};
    RunTasks((sorted + BlockRecords - 1) / BlockRecords, threads, stop, [&](size_t block) {
        const size_t end = std::min(sorted, (block + 1) * BlockRecords);
        for (size_t k = block * BlockRecords; k < end; ++k) {
            const auto group = static_cast<uint32_t>(headerGroups + k);
            const RowView row = table.Record(leaders[group]);
            numberKeys[k].row = static_cast<uint32_t>(row.RowNo() - 1);
            numberKeys[k].group = leaders[group + 1] - leaders[group] == 1 ? OneRow : group;
            if (column == MeasurementTable::RowNoField)
                numberKeys[k].value = double(row.RowNo());
            else
                numberKeys[k].value = NumberText(row.Text(column)).value_or(std::numeric_limits<double>::quiet_NaN());
        }
    });
    const auto firstText = std::partition(numberKeys.begin(), numberKeys.end(),
                                          [](const NumberKey& key) { return !std::isnan(key.value); });
    std::vector<TextKey> textKeys;
    textKeys.reserve(size_t(numberKeys.end() - firstText));
    for (auto key = firstText; key != numberKeys.end(); ++key)
        textKeys.push_back({table.Row(key->row).Text(column), key->row, key->group});
    numberKeys.erase(firstText, numberKeys.end());
    // Ties go by the first row, which is line order.
    const auto sortNumbers = [&](auto less) { ParallelSort(numberKeys.begin(), numberKeys.end(), less, threads); };
    const auto sortTexts = [&](auto less) { ParallelSort(textKeys.begin(), textKeys.end(), less, threads); };
    if (direction == SortDirection::Ascending) {
        sortNumbers([](const NumberKey& a, const NumberKey& b) {
            return a.value < b.value || (a.value == b.value && a.row < b.row);
        });
        sortTexts([](const TextKey& a, const TextKey& b) {
            const int order = a.value.compare(b.value);
            return order < 0 || (order == 0 && a.row < b.row);
        });
    } else {
        sortNumbers([](const NumberKey& a, const NumberKey& b) {
            return a.value > b.value || (a.value == b.value && a.row < b.row);
        });
        sortTexts([](const TextKey& a, const TextKey& b) {
            const int order = a.value.compare(b.value);
            return order > 0 || (order == 0 && a.row < b.row);
        });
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
        key.group == OneRow ? rows.push_back(key.row) : addGroup(key.group);
    for (const TextKey& key : textKeys)
        key.group == OneRow ? rows.push_back(key.row) : addGroup(key.group);
    return rows;
}

} // namespace kiv
