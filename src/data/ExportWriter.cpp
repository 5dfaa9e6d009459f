#include "ExportWriter.h"

#include "LargeMemory.h"
#include "NumberText.h"
#include "RunTasks.h"
#include "Utf8Path.h"
#include "Windows1252.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace kiv {
namespace {

constexpr size_t BlockRows = 8192; // rows one thread turns into text at a time, about a megabyte
// A block's text starts in one huge page (LargeMemory.h): first touching small pages would cost
// more than making the text.
constexpr size_t PieceBytes = size_t(2) << 20;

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
    if (listed_) return listed_->size();
    if (!rows_) return table.RecordCount();
    size_t count = 0;
    for (const RowSelection::Range& range : rows_->Ranges())
        count += std::min(range.end, table.TotalRowCount()) - std::min(range.first, table.TotalRowCount());
    return count;
}

void ExportRows::ForEach(const MeasurementTable& table, const std::function<bool(size_t)>& visit) const {
    if (listed_) {
        for (const uint32_t row : *listed_)
            if (!visit(row)) return;
        return;
    }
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
    if (listed_) {
        for (size_t i = index; i < std::min(index + count, listed_->size()); ++i)
            rows.push_back((*listed_)[i]);
        return;
    }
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
    CheckReplaceable(targetUtf8);
}

bool RunsAsFormula(std::string_view value) {
    if (value.empty()) return false;
    switch (value.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return !StrToFloat(value);
    default: return false;
    }
}

namespace {

// Whether text must leave the copy-as-is path: text beyond ASCII is converted to UTF-8, and a
// quote, a CR or an LF needs quoting. A delimiter inside a field needs quoting too; it is looked
// for separately, since a run of neighbouring fields holds delimiters of its own. Eight bytes are
// tested at a time: every byte of the report passes through here.
bool HasSpecialBytes(std::string_view text) {
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t Highs = 0x8080808080808080u;
    const auto hasByte = [](uint64_t bytes, unsigned char wanted) {
        const uint64_t zeroWhereWanted = bytes ^ (Ones * wanted);
        return (zeroWhereWanted - Ones) & ~zeroWhereWanted & Highs;
    };
    const char* p = text.data();
    size_t left = text.size();
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        if ((bytes & Highs) | hasByte(bytes, '"') | hasByte(bytes, '\r') | hasByte(bytes, '\n')) return true;
    }
    for (; left; ++p, --left) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80 || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
}

// A TYPE read as a keyword is a text of its own, not the report's bytes; where the bytes in front of
// FEATNAME spell the same keyword and the separator, they stand in for it, so that the row's fields
// from TYPE on can be copied as one run.
void ShareTypeWithLine(std::string_view line, char separator,
                       std::array<std::string_view, MeasurementTable::LastTextField + 1>& texts) {
    std::string_view& type = texts[MeasurementTable::TypeField];
    const std::string_view name = texts[MeasurementTable::FeatNameField];
    if (type.empty() || !name.data() || name.data() < line.data() + type.size() + 1 ||
        name.data() > line.data() + line.size() || name.data()[-1] != separator)
        return;
    const char* bytes = name.data() - 1 - type.size();
    // A keyword has a few letters: comparing them here costs less than a call.
    for (size_t i = 0; i < type.size(); ++i)
        if (bytes[i] != type[i]) return;
    type = {bytes, type.size()};
}

// Writes a block's text in place: what grows it is checked once per run of bytes, not per byte.
class PieceWriter {
  public:
    explicit PieceWriter(LargeArray<char>& out)
        : out_(out), at_(out.data() + out.size()), end_(out.data() + out.capacity()) {}
    ~PieceWriter() { out_.resize_for_overwrite(size_t(at_ - out_.data())); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    void Reserve(size_t bytes) {
        if (size_t(end_ - at_) >= bytes) return;
        const size_t used = size_t(at_ - out_.data());
        out_.reserve(std::max({PieceBytes, out_.capacity() * 2, used + bytes}));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.capacity();
    }
    // Only after a Reserve that covers it.
    void Put(char c) { *at_++ = c; }
    void PutRepeated(char c, size_t count) {
        std::memset(at_, c, count);
        at_ += count;
    }
    void Put(std::string_view bytes) {
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }

  private:
    LargeArray<char>& out_;
    char* at_;
    char* end_;
};

// The rows' lines, appended to out. Neighbouring fields that lie in the report's text one
// delimiter apart (the file's own separator is the delimiter written) are copied as one run when
// the run is plain ASCII without quotes or line breaks: a field never holds the separator it was
// split on, so such a run needs no quoting. Every other field takes the quoting and conversion path.
// The columns past the row's last value are empty: when the columns come in field order, they are
// the last ones, written as one run of delimiters.
void AppendLines(const MeasurementTable& table, const std::vector<size_t>& rows, const ExportColumns& columns,
                 Delimited delimiter, std::string_view lineEnd, bool guardFormulas, LargeArray<char>& out) {
    const char separator = static_cast<char>(delimiter);
    std::array<std::string_view, MeasurementTable::LastTextField + 1> texts{};
    std::string utf8, quoted;
    char rowNo[16];
    const int* fields = columns.fields.data();
    const size_t columnCount = columns.fields.size();
    // Per last field a row holds: how many of the first columns may hold a value.
    std::array<size_t, MeasurementTable::LastTextField + 1> columnsThrough;
    const bool inOrder = std::is_sorted(columns.fields.begin(), columns.fields.end());
    for (int last = 0; last <= MeasurementTable::LastTextField; ++last)
        columnsThrough[size_t(last)] =
            inOrder ? size_t(std::upper_bound(columns.fields.begin(), columns.fields.end(), last) -
                             columns.fields.begin())
                    : columnCount;
    // Delimiters, a line end and ROWNO: what a line takes besides its fields' bytes.
    const size_t lineFrame = columnCount + lineEnd.size() + sizeof rowNo;
    const auto text = [&](size_t c) { return texts[size_t(fields[c])]; };
    const bool rowNoFirst = columnCount != 0 && fields[0] == MeasurementTable::RowNoField;
    const auto guarded = [guardFormulas](std::string_view value) { return guardFormulas && RunsAsFormula(value); };
    PieceWriter o(out);
    for (const size_t row : rows) {
        const RowView view = table.Row(row);
        const size_t filled = columnsThrough[size_t(view.Texts(texts))];
        ShareTypeWithLine(view.Span(), separator, texts);
        const auto end = std::to_chars(rowNo, rowNo + sizeof rowNo, view.RowNo()).ptr;
        texts[MeasurementTable::RowNoField] = {rowNo, size_t(end - rowNo)};
        o.Reserve(lineFrame);
        size_t c = 0;
        if (rowNoFirst) { // digits: nothing to quote or convert
            o.Put(texts[MeasurementTable::RowNoField]);
            c = 1;
        }
        while (c < filled) {
            if (c != 0) o.Put(separator);
            std::string_view run = text(c);
            if (run.empty()) {
                ++c;
                continue;
            }
            const char* first = run.data();
            size_t next = c + 1;
            for (; next < filled; ++next) {
                const std::string_view following = text(next);
                if (!following.data()) break; // a field the row does not have
                const char* gap = run.data() + run.size();
                if (following.data() != gap + 1 || *gap != separator || guarded(following)) break;
                run = {first, run.size() + 1 + following.size()};
            }
            const bool asText = guarded(text(c));
            if (!asText && !HasSpecialBytes(run) && (next > c + 1 || run.find(separator) == std::string_view::npos)) {
                o.Reserve(run.size() + lineFrame);
                o.Put(run);
                c = next;
                continue;
            }
            const std::string_view value = text(c);
            quoted.clear();
            if (asText) {
                // The apostrophe goes inside the quotes, where a spreadsheet looks for it.
                utf8.assign(1, '\'');
                if (IsAscii(value))
                    utf8 += value;
                else
                    AppendWindows1252AsUtf8(utf8, value);
                AppendField(quoted, utf8, delimiter);
            } else if (IsAscii(value)) {
                AppendField(quoted, value, delimiter);
            } else {
                utf8.clear();
                AppendWindows1252AsUtf8(utf8, value);
                AppendField(quoted, utf8, delimiter);
            }
            o.Reserve(quoted.size() + lineFrame);
            o.Put(quoted);
            ++c;
        }
        o.PutRepeated(separator, columnCount - filled - (filled == 0 && columnCount != 0));
        o.Put(lineEnd);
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

    // Blocks of rows are turned into text on several threads a wave at a time, and each wave is
    // written while the next one is made; memory stays at two waves however many rows there are.
    struct Wave {
        std::vector<LargeArray<char>> pieces; // kept from wave to wave: fresh memory costs more than the text
        std::vector<std::vector<size_t>> rows;
        size_t blocks = 0;
    };
    const size_t total = rows.Count(table);
    if (progress) progress->rowsTotal = total;
    const unsigned threads = MachineTaskThreads();
    const size_t waveBlocks = size_t(threads) * 2;
    std::array<Wave, 2> waves;
    for (Wave& wave : waves) {
        wave.pieces.resize(waveBlocks);
        wave.rows.resize(waveBlocks);
    }
    std::future<void> writing;
    size_t written = 0;
    const auto finishWriting = [&] {
        if (!writing.valid()) return;
        writing.get();
        if (progress) progress->rowsDone = written;
    };
    size_t made = 0;
    for (size_t w = 0; made < total; w ^= 1) {
        if (progress && progress->CancelRequested()) break;
        Wave& wave = waves[w];
        wave.blocks = 0;
        for (size_t first = made; wave.blocks < waveBlocks && first < total; ++wave.blocks, first += BlockRows)
            rows.Slice(table, first, BlockRows, wave.rows[wave.blocks]);
        std::atomic<bool> stop{false};
        RunTasks(wave.blocks, threads, stop, [&](size_t b) {
            wave.pieces[b].resize_for_overwrite(0);
            AppendLines(table, wave.rows[b], columns, delimiter, format.LineEnd(), format.ForSpreadsheetPrograms(),
                        wave.pieces[b]);
        });
        finishWriting();
        size_t waveRows = 0;
        for (size_t b = 0; b < wave.blocks; ++b)
            waveRows += wave.rows[b].size();
        made += waveRows;
        writing = std::async(std::launch::async, [&out, &wave, &written, waveRows] {
            for (size_t b = 0; b < wave.blocks; ++b)
                out({wave.pieces[b].data(), wave.pieces[b].size()});
            written += waveRows;
        });
    }
    finishWriting();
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
