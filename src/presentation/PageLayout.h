#pragma once

#include <cstddef>
#include <vector>

namespace kiv {

// Where the grid's rows and columns fall on printed pages, by arithmetic alone: the page count and
// any page's rows and columns are known without painting a page, so a printout of a million rows
// can show its first page at once and draws each page only when it is asked for.
// Units are the grid's pixels. Rows are never cut: a page holds whole rows. Column titles and the
// frozen columns repeat on every page; the other columns are split into strips that fit the width
// (a column wider than a page gets a page of its own, never shrunk), and a row band's strips come
// on consecutive pages, left to right.
class PageLayout {
  public:
    struct Geometry {
        int width = 0;        // the printable area
        int height = 0;
        int headerHeight = 0; // the page header (file, filter, date) above the titles
        int titleHeight = 0;  // the column titles
        int footerHeight = 0; // "Page N of M"
        int rowPitch = 1;     // a row and its grid line
    };
    struct Page {
        size_t firstRow = 0; // indexes among the printed rows, end exclusive
        size_t endRow = 0;
        size_t firstColumn = 0; // indexes into the widths: the frozen ones, then these, end exclusive
        size_t endColumn = 0;
    };

    // widths: the printed columns' widths in order; the first `frozen` of them repeat on every page.
    PageLayout(size_t rowCount, std::vector<int> widths, size_t frozen, const Geometry& geometry);

    size_t PageCount() const { return rowBands_ * strips_.size(); }
    size_t RowsPerPage() const { return rowsPerPage_; }
    size_t Frozen() const { return frozen_; }
    Page PageAt(size_t index) const;

  private:
    struct Strip {
        size_t first, end;
    };
    std::vector<Strip> strips_;
    size_t frozen_;
    size_t rowsPerPage_;
    size_t rowBands_;
    size_t rowCount_;
};

} // namespace kiv
