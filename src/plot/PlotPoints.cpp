/*
 * Builds column-wise plot data from a table's shown rows. Each point keeps its X, its Y, its
 * zero-based table row, its series (the index of its Y column) and its type group, in five
 * parallel buffers that always have the same length. AddShownRows grows every buffer by the most
 * points the rows could give and lets RowBlocks fill blocks of rows on several threads. It then
 * moves each block's points down behind the previous block's, so points already stored are never
 * moved or rewritten. AddPointsOf copies another instance's newer points instead, while
 * ResizePlaced, Place and CountGroups serve owners that work out positions themselves; group
 * counts and the skipped total follow each append.
 */
#include "PlotPoints.h"

#include "CellPainter.h"
#include "ElementTypes.h"
#include "NumberText.h"
#include "RowBlocks.h"
#include "RunTasks.h"

#include <algorithm>
#include <thread>

namespace kiv {

// Fields are tried in index order, and the first visible one whose name matches the title byte for
// byte wins, so case matters and a hidden field never matches.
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
    // A header line below HeaderRowLimit or a text record gives no number for any field, ROWNO
    // included.
    if (row.RowNo() < HeaderRowLimit || row.RecordType() == TextRecordType) return std::nullopt;
    // ROWNO is never parsed from text; the row's own number is used.
    if (field == MeasurementTable::RowNoField) return double(row.RowNo());
    return NumberText(row.Text(field));
}

int TypeGroupOf(const RowView& row) {
    const int32_t type = row.RecordType();
    // Negative types and types from OtherTypeGroup up fold into that group, keeping the result
    // within groupCounts_: type 3 stays 3, type 40 becomes 29.
    return type < 0 || type >= OtherTypeGroup ? OtherTypeGroup : int(type);
}

std::string_view TypeGroupName(int group) {
    // Any group past the end of ElementNames, OtherTypeGroup among them, is named "other".
    return group >= 0 && group < int(ElementNames.size()) ? ElementNames[size_t(group)] : "other";
}

PlotPoints::PlotPoints(int xField, std::vector<int> yFields) : xField_(xField), yFields_(std::move(yFields)) {}

// Assigning a fresh instance drops all points, the skipped count and the group counts, but keeps
// the X field and Y fields, which are moved through the temporary.
void PlotPoints::Clear() {
    *this = PlotPoints(xField_, std::move(yFields_));
}

void PlotPoints::ResizeColumns(size_t count) {
    // ResizeTogether reserves room in every buffer before it resizes any, so a failed allocation
    // leaves all five at their old, equal length.
    ResizeTogether(ColumnSize{x_, count}, ColumnSize{y_, count}, ColumnSize{row_, count}, ColumnSize{series_, count},
                   ColumnSize{group_, count});
}

void PlotPoints::ResizePlaced(size_t count) {
    ResizeColumns(count);
    // Place never writes a series, so every placed point is zeroed to the first Y column here.
    std::fill(series_.begin(), series_.end(), uint8_t(0));
}

size_t PlotPoints::FirstPointAtOrAfter(size_t row) const {
    // Binary search, so the result is only meaningful while row_ ascends, as appending rows in
    // table order keeps it.
    return size_t(std::lower_bound(row_.begin(), row_.end(), row, [](uint32_t r, size_t v) { return r < v; }) -
                  row_.begin());
}

void PlotPoints::Reserve(size_t points) {
    // Appends that stay within this capacity do not reallocate, so points stored earlier stay
    // where another thread reads them.
    x_.reserve(points), y_.reserve(points), row_.reserve(points), series_.reserve(points), group_.reserve(points);
}

void PlotPoints::AddPointsOf(const PlotPoints& source, size_t end, size_t skipped) {
    // The source's first `base` points are taken to be this instance's own points, so only [base,
    // end) is copied, and an `end` not past them adds nothing.
    const size_t base = Size();
    if (end <= base) return;
    const auto append = [&](auto& column, const auto& from) {
        column.insert(column.end(), from.data() + base, from.data() + end);
    };
    append(x_, source.x_), append(y_, source.y_), append(row_, source.row_);
    append(series_, source.series_), append(group_, source.group_);
    // Only the newly appended points are counted; earlier ones are already in groupCounts_.
    for (size_t point = base; point < end; ++point)
        ++groupCounts_[group_[point]];
    // Assigned rather than added, because the source's count already covers every row up to `end`.
    skipped_ = skipped;
}

void PlotPoints::AddShownRows(const MeasurementTable& table, size_t firstShown, size_t count, unsigned threads) {
    // The most points the rows can give is one per row and Y column: 100 rows with 3 Y fields
    // reserve 300 places.
    const size_t base = Size(), slots = count * yFields_.size();
    RowBlocks blocks(firstShown, count, 1 << 16);
    ResizeColumns(base + slots);
    // Atomic, because blocks running on different threads add their counts at once.
    std::atomic<size_t> skipped{0};
    try {
        blocks.Run(threads ? threads : MachineTaskThreads(), yFields_.size(), [&](size_t begin, size_t end, size_t slot) {
            // `slot` is the block's first place counted from base, so `at` walks only this block's
            // own region of the buffers.
            size_t at = base + slot, missing = 0;
            for (size_t shown = begin; shown < end; ++shown) {
                const RowView row = table.Record(shown);
                const std::optional<double> x = PlotNumber(row, xField_);
                if (!x) {
                    // Without an X number, every Y value of the row is counted as skipped.
                    missing += yFields_.size();
                    continue;
                }
                const int group = TypeGroupOf(row);
                for (size_t s = 0; s < yFields_.size(); ++s) {
                    const std::optional<double> y = PlotNumber(row, yFields_[s]);
                    if (!y) {
                        ++missing;
                        continue;
                    }
                    x_[at] = *x, y_[at] = *y;
                    // Stored as the row number minus one.
                    row_[at] = uint32_t(row.RowNo() - 1);
                    series_[at] = uint8_t(s);
                    group_[at] = uint8_t(group);
                    ++at;
                }
            }
            skipped += missing;
            // The number of points this block wrote, which Close needs to know.
            return at - base - slot;
        });
    } catch (...) {
        ResizeColumns(base); // none of the new rows, as if never begun
        throw;
    }
    // Close moves every block's points down behind the previous block's. With 3 Y fields a block
    // spans 196,608 places, so if the first block wrote 1,000 points, the second block's points
    // move from base + 196,608 to base + 1,000. Every buffer is closed by the same counts, which
    // keeps them aligned.
    blocks.Close(x_, base), blocks.Close(y_, base), blocks.Close(row_, base);
    blocks.Close(series_, base), blocks.Close(group_, base);
    // Counting waits until after Close, because before it the gaps between blocks hold places
    // nobody wrote.
    for (size_t point = base; point < Size(); ++point)
        ++groupCounts_[group_[point]];
    skipped_ += skipped;
}

} // namespace kiv
