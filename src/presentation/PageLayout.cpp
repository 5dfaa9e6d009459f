/*
 * Computes pagination once in the constructor: rows per page from the body height, then column
 * strips packed greedily into the width left beside the frozen columns; PageAt maps a page index
 * to a row band and a strip.
 */
#include "PageLayout.h"

#include <algorithm>

namespace kiv {

PageLayout::PageLayout(size_t rowCount, std::vector<int> widths, size_t frozen, const Geometry& geometry)
    : frozen_(std::min(frozen, widths.size())), rowCount_(rowCount) {
    const int body = geometry.height - geometry.headerHeight - geometry.titleHeight - geometry.footerHeight;
    // At least one row per page, even if the body is too short; e.g. body 500, pitch 20 gives 25.
    rowsPerPage_ = std::max<size_t>(1, size_t(std::max(0, body)) / size_t(std::max(1, geometry.rowPitch)));
    rowBands_ = std::max<size_t>(1, (rowCount + rowsPerPage_ - 1) / rowsPerPage_);

    int frozenWidth = 0;
    for (size_t c = 0; c < frozen_; ++c)
        frozenWidth += widths[c];
    const int room = geometry.width - frozenWidth;
    for (size_t c = frozen_; c < widths.size();) {
        Strip strip{c, c + 1};
        // The first column is always taken, so one wider than the room still forms its own strip.
        for (int used = widths[c]; strip.end < widths.size() && used + widths[strip.end] <= room; ++strip.end)
            used += widths[strip.end];
        strips_.push_back(strip);
        c = strip.end;
    }
    // With no unfrozen columns, one empty strip keeps PageCount above zero and PageAt's division
    // defined.
    if (strips_.empty()) strips_.push_back({frozen_, frozen_});
}

PageLayout::Page PageLayout::PageAt(size_t index) const {
    // Strips vary fastest: with 3 strips, page 4 is band 1, strip 1.
    const size_t band = index / strips_.size();
    const Strip& strip = strips_[index % strips_.size()];
    Page page;
    page.firstRow = std::min(band * rowsPerPage_, rowCount_);
    page.endRow = std::min(page.firstRow + rowsPerPage_, rowCount_);
    page.firstColumn = strip.first;
    page.endColumn = strip.end;
    return page;
}

} // namespace kiv
