#include "PlotPoints.h"

#include "CellPainter.h"
#include "ElementTypes.h"
#include "NumberText.h"
#include "RunTasks.h"

#include <algorithm>
#include <thread>

namespace kiv {

std::optional<int> PlotColumnByTitle(std::string_view title) {
    for (int field = 0; field < MeasurementTable::FieldCount; ++field)
        if (MeasurementTable::IsFieldVisible(field) && MeasurementTable::FieldDefs[size_t(field)].name == title)
            return field;
    return std::nullopt;
}

std::string_view PlotColumnTitle(int field) {
    return MeasurementTable::IsFieldVisible(field) ? MeasurementTable::FieldDefs[size_t(field)].name
                                                   : std::string_view();
}

std::optional<double> PlotNumber(const RowView& row, int field) {
    if (row.RowNo() < HeaderRowLimit || row.RecordType() == TextRecordType) return std::nullopt;
    if (field == MeasurementTable::RowNoField) return double(row.RowNo());
    return NumberText(row.Text(field));
}

int TypeGroupOf(const RowView& row) {
    const int32_t type = row.RecordType();
    return type < 0 || type >= OtherTypeGroup ? OtherTypeGroup : int(type);
}

std::string_view TypeGroupName(int group) {
    return group >= 0 && group < int(ElementNames.size()) ? ElementNames[size_t(group)] : "other";
}

PlotPoints::PlotPoints(int xField, std::vector<int> yFields) : xField_(xField), yFields_(std::move(yFields)) {}

void PlotPoints::Clear() {
    *this = PlotPoints(xField_, std::move(yFields_));
}

size_t PlotPoints::FirstPointAtOrAfter(size_t row) const {
    return size_t(std::lower_bound(row_.begin(), row_.end(), row, [](uint32_t r, size_t v) { return r < v; }) -
                  row_.begin());
}

void PlotPoints::AddShownRows(const MeasurementTable& table, size_t firstShown, size_t count, unsigned threads) {
    struct Part {
        std::vector<double> x, y;
        std::vector<uint32_t> row;
        std::vector<uint8_t> series, group;
        size_t skipped = 0;
        std::array<size_t, TypeGroupCount> groupCounts{};
    };
    constexpr size_t RowsPerPart = 1 << 18;
    const size_t partCount = (count + RowsPerPart - 1) / RowsPerPart;
    std::vector<Part> parts(partCount);
    if (!threads) threads = MachineTaskThreads();
    std::atomic<bool> stop{false};
    RunTasks(partCount, threads, stop, [&](size_t p) {
        Part& part = parts[p];
        const size_t begin = firstShown + p * RowsPerPart;
        const size_t end = std::min(firstShown + count, begin + RowsPerPart);
        part.x.reserve(end - begin);
        part.y.reserve(end - begin);
        for (size_t shown = begin; shown < end; ++shown) {
            const RowView row = table.Record(shown);
            const std::optional<double> x = PlotNumber(row, xField_);
            if (!x) {
                part.skipped += yFields_.size();
                continue;
            }
            const int group = TypeGroupOf(row);
            for (size_t s = 0; s < yFields_.size(); ++s) {
                const std::optional<double> y = PlotNumber(row, yFields_[s]);
                if (!y) {
                    ++part.skipped;
                    continue;
                }
                part.x.push_back(*x);
                part.y.push_back(*y);
                part.row.push_back(uint32_t(row.RowNo() - 1));
                part.series.push_back(uint8_t(s));
                part.group.push_back(uint8_t(group));
                ++part.groupCounts[size_t(group)];
            }
        }
    });
    size_t added = 0;
    for (const Part& part : parts)
        added += part.x.size();
    x_.reserve(x_.size() + added);
    y_.reserve(y_.size() + added);
    row_.reserve(row_.size() + added);
    series_.reserve(series_.size() + added);
    group_.reserve(group_.size() + added);
    for (Part& part : parts) {
        x_.insert(x_.end(), part.x.begin(), part.x.end());
        y_.insert(y_.end(), part.y.begin(), part.y.end());
        row_.insert(row_.end(), part.row.begin(), part.row.end());
        series_.insert(series_.end(), part.series.begin(), part.series.end());
        group_.insert(group_.end(), part.group.begin(), part.group.end());
        skipped_ += part.skipped;
        for (size_t g = 0; g < groupCounts_.size(); ++g)
            groupCounts_[g] += part.groupCounts[g];
        part = Part{};
    }
}

} // namespace kiv
