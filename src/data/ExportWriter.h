#pragma once

#include "FieldQuoting.h"
#include "FileReplacement.h"
#include "MeasurementTable.h"
#include "RowSelection.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

// The columns an export or a printout takes, in grid order: field indexes (0 ROWNO .. 27 k2), and
// how many of the first ones stay frozen at the left (a printout repeats them on every page).
struct ExportColumns {
    std::vector<int> fields;
    int frozen = 0;
    // Every column the grid has, none frozen.
    static ExportColumns All();
};

// The rows an export takes, in ROWNO order: the rows the table's filter shows, or a set of table
// rows (a selection, or all rows), whatever the filter shows; or table rows in an order of their
// own (a sorted view's).
class ExportRows {
  public:
    static ExportRows Shown() { return ExportRows(); }
    static ExportRows Of(RowSelection rows) { return ExportRows(std::move(rows)); }
    static ExportRows InOrder(std::vector<uint32_t> rows) {
        ExportRows listed;
        listed.listed_ = std::move(rows);
        return listed;
    }
    static ExportRows All(const MeasurementTable& table);

    size_t Count(const MeasurementTable& table) const;
    // Calls visit(tableRow) for each row in order, while it returns true.
    void ForEach(const MeasurementTable& table, const std::function<bool(size_t)>& visit) const;
    // The table rows from the index'th (in this order) on, at most count of them; for paging.
    void Slice(const MeasurementTable& table, size_t index, size_t count, std::vector<size_t>& rows) const;

  private:
    ExportRows() = default;
    explicit ExportRows(RowSelection rows) : rows_(std::move(rows)) {}
    std::optional<RowSelection> rows_; // none: the shown rows
    std::optional<std::vector<uint32_t>> listed_;
};

// Shared with an export that may run on another thread: how far it is, and a request to stop.
struct ExportProgress {
    std::atomic<uint64_t> rowsTotal{0};
    std::atomic<uint64_t> rowsDone{0};
    std::atomic<bool> cancelRequested{false};
    void RequestCancel() { cancelRequested.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const { return cancelRequested.load(std::memory_order_relaxed); }
};

// Ends an export that was asked to stop; the target stays as it was.
class ExportCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "export cancelled"; }
};

// A target an export will not write, with the German message: the report being shown, a folder.
class ExportRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Comma-separated text as RFC 4180 asks for it (CR LF line ends, UTF-8 with a byte order mark for
// spreadsheet programs), or tab-separated text as the grid's copy writes it (LF line ends, UTF-8,
// no byte order mark). Both quote fields by the one rule in FieldQuoting.h.
struct DelimitedFormat {
    Delimited delimiter = Delimited::Commas;
    bool titles = true;
    bool byteOrderMark = true; // comma-separated text only: "For spreadsheet programs"

    std::string_view LineEnd() const { return delimiter == Delimited::Commas ? "\r\n" : "\n"; }
    // Comma-separated text made for spreadsheet programs: besides the byte order mark, a text a
    // spreadsheet would run as a formula is written as text (SpreadsheetText).
    bool ForSpreadsheetPrograms() const { return byteOrderMark && delimiter == Delimited::Commas; }
};

// Whether a spreadsheet would take the value for a formula: it begins with =, +, -, @, a tab or a
// CR and does not convert as the grid's numbers do (StrToFloat; the paint rule's stand-in value
// -9999999999 is a number here too). Such a value is written with a leading apostrophe, which
// spreadsheets read as "this is text"; numbers never change.
bool RunsAsFormula(std::string_view value);

// Throws ExportRefused when the target is the shown report (compared as the file system compares
// files, so another name for the same file counts) or a folder, and WriteRefused for any other
// target FileReplacement refuses. An empty shownReport compares with nothing.
void CheckExportTarget(const std::string& targetUtf8, const std::string& shownReportUtf8);

// Writes the rows' cells (values as the grid shows them: ROWNO in decimal, the stored text turned
// into UTF-8) to out in pieces of about a megabyte, so memory does not grow with the rows.
void WriteDelimited(const MeasurementTable& table, const ExportRows& rows, const ExportColumns& columns,
                    const DelimitedFormat& format, const std::function<void(std::string_view)>& out,
                    ExportProgress* progress = nullptr);

// The same into a file, replacing it only when complete (FileReplacement). ExportRefused,
// WriteRefused, WriteError or ExportCancelled; the target is then unchanged.
void ExportDelimited(const MeasurementTable& table, const ExportRows& rows, const ExportColumns& columns,
                     const DelimitedFormat& format, const std::string& targetUtf8,
                     const std::string& shownReportUtf8, ExportProgress* progress = nullptr);

} // namespace kiv
