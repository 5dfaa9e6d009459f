#include "GridPlace.h"

#include "MeasurementTable.h"
#include "TableSearch.h"
#include "YornDBControls.h"

#include <QScrollBar>
#include <algorithm>

namespace {

// The shown record whose ROWNO is closest to rowNo (the later one on a tie). Needs a shown row.
size_t NearestRecord(const kiv::MeasurementTable& table, int32_t rowNo) {
    const size_t next = kiv::RecordForLine(table, rowNo); // the first at or after rowNo, else the last
    if (next > 0 && rowNo - table.Record(next - 1).RowNo() < table.Record(next).RowNo() - rowNo)
        return next - 1;
    return next;
}

} // namespace

GridPlace GridPlace::Capture(const TyornDBGrid& grid, const kiv::MeasurementTable& table) {
    GridPlace place;
    place.leftCol_ = grid.LeftCol();
    place.column_ = std::max(place.leftCol_ - (grid.Options().testFlag(dgIndicator) ? 1 : 0), 0);
    const size_t shown = table.RecordCount();
    if (shown == 0) return place;
    const size_t top = std::min(size_t(grid.TopRow()), shown - 1);
    place.topRowNo_ = table.Record(top).RowNo();
    const QModelIndex current = grid.currentIndex();
    if (current.isValid() && size_t(current.row()) < shown) {
        place.currentRowNo_ = table.Record(size_t(current.row())).RowNo();
        place.currentOffset_ = current.row() - int(top);
        place.column_ = current.column();
    }
    return place;
}

void GridPlace::Restore(TyornDBGrid& grid, const kiv::MeasurementTable& table) const {
    if (table.RecordCount() == 0 || !grid.model()) return;
    size_t record = 0;
    if (currentRowNo_ > 0) {
        record = NearestRecord(table, currentRowNo_);
    }
    grid.MoveCursorTo(grid.model()->index(int(record), column_));
    // The old top row when the current row shows below it; else the current row as far from the
    // top as it was, so a filter that leaves few rows above it does not hide it.
    QScrollBar& vertical = *grid.verticalScrollBar();
    if (topRowNo_ > 0) vertical.setValue(int(NearestRecord(table, topRowNo_)));
    const auto inView = [&] {
        const int bottom = grid.rowAt(grid.viewport()->height() - 1);
        return int(record) >= grid.TopRow() && (bottom < 0 || int(record) <= bottom);
    };
    if (currentRowNo_ > 0 && !inView()) {
        vertical.setValue(std::max(int(record) - std::max(currentOffset_, 0), 0));
        if (!inView()) vertical.setValue(int(record));
    }
    grid.SetLeftCol(leftCol_);
}
