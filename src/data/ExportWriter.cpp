#include "ExportWriter.h"

#include "RunTasks.h"
#include "Utf8Path.h"
#include "Windows1252.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <thread>

namespace kiv {
namespace {

constexpr size_t BlockRows = 8192; // rows one thread turns into text at a time, about a megabyte

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

ExportColumns ExportColumns::All() {
    ExportColumns columns;
    for (int field = 0; field < MeasurementTable::RecordTypeField; ++field)
        columns.fields.push_back(field);
    return columns;
}

ExportRows ExportRows::All(const MeasurementTable& table) {
    RowSelection all;
    all.AddRange(0, table.TotalRowCount());
    return Of(std::move(all));
}

size_t ExportRows::Count(const MeasurementTable& table) const {
    if (!rows_) return table.RecordCount();
    size_t count = 0;
    for (const RowSelection::Range& range : rows_->Ranges())
        count += std::min(range.end, table.TotalRowCount()) - std::min(range.first, table.TotalRowCount());
    return count;
}

void ExportRows::ForEach(const MeasurementTable& table, const std::function<bool(size_t)>& visit) const {
    if (!rows_) {
        for (size_t i = 0; i < table.RecordCount(); ++i)
            if (!visit(static_cast<size_t>(table.Record(i).RowNo()) - 1)) return;
        return;
    }
    for (const RowSelection::Range& range : rows_->Ranges())
        for (size_t row = range.first; row < std::min(range.end, table.TotalRowCount()); ++row)
            if (!visit(row)) return;
}

void ExportRows::Slice(const MeasurementTable& table, size_t index, size_t count, std::vector<size_t>& rows) const {
    rows.clear();
    if (!rows_) {
        for (size_t i = index; i < std::min(index + count, table.RecordCount()); ++i)
            rows.push_back(static_cast<size_t>(table.Record(i).RowNo()) - 1);
        return;
    }
    for (const RowSelection::Range& range : rows_->Ranges()) {
        const size_t end = std::min(range.end, table.TotalRowCount());
        const size_t size = end > range.first ? end - range.first : 0;
        if (index >= size) {
            index -= size;
            continue;
        }
        for (size_t row = range.first + index; row < end && rows.size() < count; ++row)
            rows.push_back(row);
        index = 0;
        if (rows.size() == count) return;
    }
}

void CheckExportTarget(const std::string& targetUtf8, const std::string& shownReportUtf8) {
    std::error_code ec;
    const std::filesystem::path target = Utf8Path(targetUtf8);
    if (targetUtf8.empty()) throw ExportRefused("Kein Dateiname für den Export angegeben.");
    if (std::filesystem::is_directory(target, ec))
        throw ExportRefused("Der Export kann keinen Ordner ersetzen: " + targetUtf8);
    if (!shownReportUtf8.empty() && std::filesystem::equivalent(target, Utf8Path(shownReportUtf8), ec))
        throw ExportRefused("Der angezeigte Bericht " + targetUtf8 + " kann nicht durch den Export ersetzt werden.");
}

namespace {

// The rows' lines, appended to out.
void AppendLines(const MeasurementTable& table, const std::vector<size_t>& rows, const ExportColumns& columns,
                 Delimited delimiter, std::string_view lineEnd, std::string& out) {
    const char separator = static_cast<char>(delimiter);
    std::array<std::string_view, MeasurementTable::LastTextField + 1> texts{};
    std::string utf8;
    char rowNo[16];
    for (const size_t row : rows) {
        const RowView view = table.Row(row);
        view.Texts(texts);
        const auto end = std::to_chars(rowNo, rowNo + sizeof rowNo, view.RowNo()).ptr;
        texts[MeasurementTable::RowNoField] = {rowNo, size_t(end - rowNo)};
        for (size_t c = 0; c < columns.fields.size(); ++c) {
            if (c != 0) out += separator;
            const std::string_view value = texts[size_t(columns.fields[c])];
            if (IsAscii(value)) {
                AppendField(out, value, delimiter);
            } else {
                utf8.clear();
                AppendWindows1252AsUtf8(utf8, value);
                AppendField(out, utf8, delimiter);
            }
        }
        out += lineEnd;
    }
}

} // namespace

void WriteDelimited(const MeasurementTable& table, const ExportRows& rows, const ExportColumns& columns,
                    const DelimitedFormat& format, const std::function<void(std::string_view)>& out,
                    ExportProgress* progress) {
    const Delimited delimiter = format.delimiter;
    std::string head;
    if (format.byteOrderMark && delimiter == Delimited::Commas) head += "\xEF\xBB\xBF";
    if (format.titles) {
        for (size_t c = 0; c < columns.fields.size(); ++c) {
            if (c != 0) head += static_cast<char>(delimiter);
            AppendField(head, MeasurementTable::FieldDefs[size_t(columns.fields[c])].name, delimiter);
        }
        head += format.LineEnd();
    }
    out(head);

    // Blocks of rows are turned into text on several threads a wave at a time and written in
    // order, so memory stays at one wave however many rows there are.
    const size_t total = rows.Count(table);
    if (progress) progress->rowsTotal = total;
    const unsigned threads = MachineTaskThreads();
    const size_t waveBlocks = size_t(threads) * 2;
    std::vector<std::string> pieces(waveBlocks);
    std::vector<std::vector<size_t>> blockRows(waveBlocks);
    for (size_t done = 0; done < total;) {
        if (progress && progress->CancelRequested()) throw ExportCancelled();
        size_t blocks = 0;
        for (size_t first = done; blocks < waveBlocks && first < total; ++blocks, first += BlockRows)
            rows.Slice(table, first, BlockRows, blockRows[blocks]);
        std::atomic<bool> stop{false};
        RunTasks(blocks, threads, stop, [&](size_t b) {
            pieces[b].clear();
            AppendLines(table, blockRows[b], columns, delimiter, format.LineEnd(), pieces[b]);
        });
        for (size_t b = 0; b < blocks; ++b) {
            out(pieces[b]);
            done += blockRows[b].size();
        }
        if (progress) progress->rowsDone = done;
    }
    if (progress && progress->CancelRequested()) throw ExportCancelled();
}

void ExportDelimited(const MeasurementTable& table, const ExportRows& rows, const ExportColumns& columns,
                     const DelimitedFormat& format, const std::string& targetUtf8,
                     const std::string& shownReportUtf8, ExportProgress* progress) {
    CheckExportTarget(targetUtf8, shownReportUtf8);
    FileReplacement file(targetUtf8);
    WriteDelimited(table, rows, columns, format, [&](std::string_view bytes) { file.Write(bytes); }, progress);
    file.Commit();
}

} // namespace kiv
