#include "MeasurementTable.h"

#include "BoundaryScanner.h"
#include "ElementTypes.h"
#include "LoadError.h"
#include "RunTasks.h"
#include "SplitLine.h"
#include "Windows1252.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace kiv {

const std::array<FieldDef, MeasurementTable::FieldCount> MeasurementTable::FieldDefs = {{
    {"ROWNO", FieldType::Integer, 0},
    {"TYPE", FieldType::String, 100},
    {"FEATNAME", FieldType::String, 100},
    {"X", FieldType::String, 100},
    {"Y", FieldType::String, 100},
    {"Z", FieldType::String, 100},
    {"i", FieldType::String, 100},
    {"j", FieldType::String, 100},
    {"k", FieldType::String, 100},
    {"ATTR1", FieldType::String, 100},
    {"VAR1", FieldType::String, 100},
    {"VAR2", FieldType::String, 100},
    {"i1", FieldType::String, 100},
    {"j1", FieldType::String, 100},
    {"k1", FieldType::String, 100},
    {"ORIENT", FieldType::String, 100},
    {"TOLNAME", FieldType::String, 100},
    {"LAYER", FieldType::String, 100},
    {"THICK", FieldType::String, 100},
    {"ZGS", FieldType::String, 100},
    {"RAD", FieldType::String, 100},
    {"TXTNAME", FieldType::String, 100},
    {"MSTNAME", FieldType::String, 100},
    {"FLANGERADIUS", FieldType::String, 100},
    {"FLANGEHEIGHT", FieldType::String, 100},
    {"i2", FieldType::String, 100},
    {"j2", FieldType::String, 100},
    {"k2", FieldType::String, 100},
    {"RECORDTYPE", FieldType::Integer, 0},
}};

namespace {

template <typename T> void LeaveGrowthRoom(LargeArray<T>& array, size_t size) {
    array.set_capacity(WithGrowthRoom(size));
    array.resize_for_overwrite(size);
}

// The TYPE texts that rows hold most: the 29 keywords, the same with "-C", then the empty text and
// the TYPE of a text-block line whose first value is empty.
constexpr std::array<std::string_view, 60> KeywordTypes = {
    "PT",     "BPT",   "LN",    "CIR",   "SLT",   "HEX",
    "ELL",    "UDF",   "PLN",   "CYL",   "SPH",   "CON",
    "ANG",    "DIST",  "WIN",   "SEC",   "TXT",   "VER",
    "OPR",    "MST",   "SET",   "END",   "TOL",   "TG",
    "RSY",    "ALG",   "RFT",   "RPT",   "LTT",   "PT-C",
    "BPT-C",  "LN-C",  "CIR-C", "SLT-C", "HEX-C", "ELL-C",
    "UDF-C",  "PLN-C", "CYL-C", "SPH-C", "CON-C", "ANG-C",
    "DIST-C", "WIN-C", "SEC-C", "TXT-C", "VER-C", "OPR-C",
    "MST-C",  "SET-C", "END-C", "TOL-C", "TG-C",  "RSY-C",
    "ALG-C",  "RFT-C", "RPT-C", "LTT-C", "",      MeasurementTable::ContinuationType};
constexpr uint8_t EmptyType = 58;
constexpr uint8_t ContinuationTypeCode = 59;
// A TYPE that is no keyword form, outside and inside a text block.
constexpr uint8_t OtherType = KeywordTypes.size();
constexpr uint8_t OtherTextType = OtherType + 1;
// The record type of each code.
constexpr std::array<int8_t, OtherTextType + 1> RecordTypeOfCode = [] {
    std::array<int8_t, OtherTextType + 1> types{};
    for (size_t code = 0; code < 58; ++code)
        types[code] = static_cast<int8_t>(code % 29);
    types[EmptyType] = types[OtherType] = NoRecordType;
    types[ContinuationTypeCode] = types[OtherTextType] = TextRecordType;
    return types;
}();
constexpr size_t TxtCountValue = 10;

// The code of a line's TYPE as classified before any text block is opened.
uint8_t TypeCodeOf(std::string_view first) {
    const int32_t recordType = RecordTypeOf(first);
    if (recordType >= 0)
        return static_cast<uint8_t>(first.size() == ElementNames[size_t(recordType)].size() ? recordType
                                                                                          : recordType + 29);
    return first.empty() ? EmptyType : OtherType;
}

void PutVarint(LargeArray<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

uint64_t GetVarint(const uint8_t*& p) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

} // namespace

int32_t RowView::RecordType() const {
    return RecordTypeOfCode[table_->rows_.typeCode[row_]];
}

bool RowView::InTextBlock() const {
    const uint8_t code = table_->rows_.typeCode[row_];
    return code == ContinuationTypeCode || code == OtherTextType;
}

std::string_view RowView::Text(int field) const {
    return table_->rows_.Text(row_, field);
}

std::string_view MeasurementTable::Rows::Text(size_t row, int field) const {
    if (field < MeasurementTable::TypeField || field > MeasurementTable::LastTextField) return {};
    if (field == MeasurementTable::TypeField && typeCode[row] < OtherType) return KeywordTypes[typeCode[row]];
    const uint8_t* p = cells.data() + CellStart(row);
    if (field > *p++) return {};
    uint64_t pos = lineStart[row];
    uint64_t start = pos, length = 0;
    for (int k = MeasurementTable::TypeField; k <= field; ++k) {
        start = pos + GetVarint(p);
        length = *p++;
        pos = start + length;
    }
    return {text.data() + start, length};
}

uint32_t MeasurementTable::Rows::FilledFields(size_t row) const {
    const uint8_t* p = cells.data() + CellStart(row);
    const int count = std::min<int>(*p++, MeasurementTable::LastTextField);
    uint32_t fields = 1;
    for (int k = MeasurementTable::TypeField; k <= count; ++k) {
        GetVarint(p);
        if (*p++) fields |= uint32_t(1) << k;
    }
    if (const uint8_t code = typeCode[row]; code < OtherType) {
        fields &= ~(uint32_t(1) << MeasurementTable::TypeField);
        if (!KeywordTypes[code].empty()) fields |= uint32_t(1) << MeasurementTable::TypeField;
    }
    return fields;
}

void MeasurementTable::Rows::CountFilled(size_t row, uint8_t code, int sign) {
    const uint32_t fields = FilledFields(row);
    for (size_t f = 0; f < filledByCode[code].size(); ++f)
        if (fields & (uint32_t(1) << f)) filledByCode[code][f] += size_t(sign);
}

int RowView::Texts(std::array<std::string_view, MeasurementTable::LastTextField + 1>& texts, int lastField) const {
    lastField = std::clamp(lastField, 0, MeasurementTable::LastTextField);
    const auto& rows = table_->rows_;
    const uint8_t* p = rows.cells.data() + rows.CellStart(row_);
    const int count = std::min<int>(*p++, lastField);
    uint64_t pos = rows.lineStart[row_];
    texts[0] = {};
    for (int k = MeasurementTable::TypeField; k <= count; ++k) {
        const uint64_t start = pos + GetVarint(p);
        const uint64_t length = *p++;
        texts[size_t(k)] = {rows.text.data() + start, length};
        pos = start + length;
    }
    std::fill(texts.begin() + count + 1, texts.begin() + lastField + 1, std::string_view());
    if (lastField >= MeasurementTable::TypeField && rows.typeCode[row_] < OtherType) {
        texts[MeasurementTable::TypeField] = KeywordTypes[rows.typeCode[row_]];
        return std::max(count, int(MeasurementTable::TypeField));
    }
    return count;
}

std::string_view RowView::Span() const {
    const auto& rows = table_->rows_;
    const uint64_t start = rows.lineStart[row_];
    const uint64_t end = row_ + 1 < rows.lineStart.size() ? rows.lineStart[row_ + 1] : rows.text.size();
    return {rows.text.data() + start, end - start};
}

// The rows of one stretch of the text, cut at a line break, built on their own. A line's record
// type and TYPE may depend on a text block opened in an earlier line, possibly in an earlier
// chunk: the chunk classifies every line as if no block were open and lists its TXT lines, and
// the blocks are opened over all chunks afterwards (OpenTextBlocks).
struct MeasurementTable::Chunk {
    size_t begin = 0, end = 0; // the chunk's text
    Rows rows;                 // lineStart is absolute; cell positions count from the chunk's cells
    std::vector<std::pair<size_t, int32_t>> textRecords; // a TXT line's row in the chunk, its count
};

namespace {

// A later chunk's arrays are copied into the table in this many parts, so that even two chunks
// keep two threads busy (Append).
constexpr size_t AppendParts = 4;
// Slices of the text split between looks at the cancel request and reports of progress.
constexpr size_t SliceBytes = size_t(1) << 20;
// Below this a chunk's thread costs more than it saves.
constexpr size_t DefaultChunkBytes = size_t(4) << 20;

unsigned ThreadCount(const LoadOptions& options) {
    if (options.threads) return options.threads;
    if (const char* forced = std::getenv("KIV_LOAD_THREADS"))
        if (const int n = std::atoi(forced); n > 0) return std::min(unsigned(n), MaxTaskThreads);
    return MachineTaskThreads();
}

} // namespace

// Collects the rows while the boundaries of the text (separators and line breaks) stream by.
// Values follow SplitLine's rules: every value before a separator counts, even empty; a blank
// remainder after the last one does not; only the first 27 are kept.
class MeasurementTable::RowBuilder {
  public:
    // A chunk of more than maxRows rows fails with the limit, naming the file.
    RowBuilder(Chunk& chunk, const char* text, uint64_t maxRows = MaxTableRows, const std::string* path = nullptr)
        : chunk_(chunk), rows_(chunk.rows), text_(text), maxRows_(std::min(maxRows, MaxTableRows)), path_(path),
          lineStart_(chunk.begin), valueStart_(chunk.begin) {}

    void Separator(size_t at) {
        if (count_ == values_.size()) return; // the rest of the line is not stored
        values_[count_++] = Trim({text_ + valueStart_, at - valueStart_});
        valueStart_ = at + 1;
    }

    void Break(size_t at) {
        // The LF of a CR LF pair: the CR already ended the line, maybe at the end of the chunk before.
        if (text_[at] == '\n' && at > 0 && text_[at - 1] == '\r' && at == lineStart_) {
            lineStart_ = valueStart_ = at + 1;
            return;
        }
        EndLine(at);
        lineStart_ = valueStart_ = at + 1;
    }

    void Finish() {
        if (lineStart_ < chunk_.end) // a break at the very end adds no empty line
            EndLine(chunk_.end);
    }

  private:
    void EndLine(size_t at);

    Chunk& chunk_;
    Rows& rows_;
    const char* text_;
    uint64_t maxRows_;
    const std::string* path_;
    std::array<std::string_view, MeasurementTable::TextFieldCount> values_;
    size_t count_ = 0;
    size_t lineStart_;
    size_t valueStart_;
};

void MeasurementTable::RowBuilder::EndLine(size_t at) {
    if (count_ < values_.size())
        if (const auto rest = Trim({text_ + valueStart_, at - valueStart_}); !rest.empty())
            values_[count_++] = rest;
    if (rows_.size() >= maxRows_) throw MoreRowsThanError(path_ ? *path_ : std::string(), maxRows_);

    const std::string_view first = count_ ? values_[0] : std::string_view();
    const uint8_t typeCode = TypeCodeOf(first);
    // The count is read from the line as written: TXT-C announces nothing, and a TXT line inside a
    // block replaces what remained.
    if (first == "TXT")
        chunk_.textRecords.emplace_back(
            rows_.size(), count_ >= TxtCountValue ? StrToIntDef(values_[TxtCountValue - 1], 0) : 0);
    if (rows_.size() % Rows::RowsPerGroup == 0) rows_.groupCellStart.push_back(rows_.cells.size());
    rows_.cellOffset.push_back(static_cast<uint16_t>(rows_.cells.size() - rows_.groupCellStart.end()[-1]));
    rows_.typeCode.push_back(typeCode);
    if (typeCode < rows_.keywordFormCounts.size()) ++rows_.keywordFormCounts[typeCode];
    rows_.lineStart.push_back(lineStart_);
    rows_.cells.push_back(static_cast<uint8_t>(count_));
    // The first nine lines count here too; the table takes them out once their codes are final.
    auto& filled = rows_.filledByCode[typeCode];
    ++filled[0];
    const char* valueEnd = text_ + lineStart_;
    for (size_t v = 0; v < count_; ++v) {
        const size_t length = std::min(values_[v].size(), MeasurementTable::TextSize); // cut without notice
        PutVarint(rows_.cells, static_cast<uint64_t>(values_[v].data() - valueEnd));
        rows_.cells.push_back(static_cast<uint8_t>(length));
        filled[v + 1] += length != 0;
        valueEnd = values_[v].data() + length;
    }
    count_ = 0;
}

MeasurementTable::Rows MeasurementTable::Build(ByteBuffer text, char separator, LoadProgress* progress,
                                               const LoadOptions& options, const std::string& path) {
    const uint64_t maxRows = std::min(options.maxRows, MaxTableRows);
    const char* const data = text.data();
    const size_t size = text.size();
    const unsigned threads = ThreadCount(options);
    const size_t chunkBytes =
        options.chunkBytes ? options.chunkBytes : std::max(DefaultChunkBytes, size / threads + 1);

    // Chunks end just after a line break, so every line lies in one chunk.
    std::vector<Chunk> chunks;
    for (size_t begin = 0; begin < size || chunks.empty();) {
        size_t end = std::min(size, begin + chunkBytes);
        while (end < size && data[end - 1] != '\n' && data[end - 1] != '\r')
            ++end;
        chunks.push_back(Chunk{begin, end, {}, {}});
        begin = end;
    }

    // bytesDone grows from what reading left to bytesTotal over the split bytes of every chunk.
    const uint64_t splitBase = progress ? progress->bytesDone.load() : 0;
    const uint64_t splitShare =
        progress ? progress->bytesTotal.load() - std::min(splitBase, progress->bytesTotal.load()) : 0;
    std::atomic<bool> stop{false};
    RunTasks(chunks.size(), threads, stop, [&](size_t c) {
        Chunk& chunk = chunks[c];
        Rows& rows = chunk.rows;
        const size_t length = chunk.end - chunk.begin;
        // A typical report line is longer than 32 bytes; reserving that many rows spares most
        // growing, and reserved pages that are never written cost no memory.
        const size_t expectedRows = length / 32 + 16;
        rows.lineStart.reserve(expectedRows);
        rows.groupCellStart.reserve(expectedRows / Rows::RowsPerGroup + 1);
        rows.cellOffset.reserve(expectedRows);
        rows.typeCode.reserve(expectedRows);
        rows.cells.reserve(length / 2 + 16);
        RowBuilder builder(chunk, data, maxRows, &path);
        for (size_t from = chunk.begin; from < chunk.end; from += SliceBytes) {
            if (stop.load(std::memory_order_relaxed)) return;
            ThrowIfCancelled(progress);
            const size_t slice = std::min(SliceBytes, chunk.end - from);
            const size_t rowsBefore = rows.size();
            ForEachBoundary(data + from, slice, separator, [&](size_t at) {
                at += from;
                if (data[at] == separator)
                    builder.Separator(at);
                else
                    builder.Break(at);
            });
            if (from + slice == chunk.end) builder.Finish();
            if (progress) {
                progress->bytesDone +=
                    static_cast<uint64_t>(static_cast<unsigned __int128>(splitShare) * slice / size);
                progress->rows += rows.size() - rowsBefore;
            }
        }
        if (chunk.begin == chunk.end) builder.Finish();
    });

    size_t rowTotal = 0, cellTotal = 0;
    std::vector<size_t> firstRow, firstCell;
    for (const Chunk& chunk : chunks) {
        firstRow.push_back(rowTotal);
        firstCell.push_back(cellTotal);
        rowTotal += chunk.rows.size();
        cellTotal += chunk.rows.cells.size();
    }
    // Counted before the table's arrays are sized for them.
    if (rowTotal > maxRows) throw TooManyRowsError(path, rowTotal, maxRows);

    // Groups of rows count from the table's first row: where the group a chunk starts in begins,
    // read before any chunk is given back.
    std::vector<uint64_t> groupStart(chunks.size());
    for (size_t c = 1; c < chunks.size(); ++c) {
        const size_t row = firstRow[c] / Rows::RowsPerGroup * Rows::RowsPerGroup;
        const size_t in =
            size_t(std::upper_bound(firstRow.begin(), firstRow.end(), row) - firstRow.begin()) - 1;
        if (row < rowTotal) groupStart[c] = firstCell[in] + chunks[in].rows.CellStart(row - firstRow[in]);
    }

    // The first chunk's arrays grow into the table's (growing moves no bytes); the others are
    // copied in behind them.
    Rows rows = std::move(chunks[0].rows);
    rows.text = std::move(text);
    for (size_t c = 1; c < chunks.size(); ++c) {
        for (size_t code = 0; code < rows.keywordFormCounts.size(); ++code)
            rows.keywordFormCounts[code] += chunks[c].rows.keywordFormCounts[code];
        for (size_t code = 0; code < rows.filledByCode.size(); ++code)
            for (size_t f = 0; f < rows.filledByCode[code].size(); ++f)
                rows.filledByCode[code][f] += chunks[c].rows.filledByCode[code][f];
    }
    const size_t groupTotal = (rowTotal + Rows::RowsPerGroup - 1) / Rows::RowsPerGroup;
    LeaveGrowthRoom(rows.lineStart, rowTotal);
    LeaveGrowthRoom(rows.groupCellStart, groupTotal);
    LeaveGrowthRoom(rows.cellOffset, rowTotal);
    LeaveGrowthRoom(rows.typeCode, rowTotal);
    LeaveGrowthRoom(rows.cells, cellTotal);
    RunTasks((chunks.size() - 1) * AppendParts, threads, stop, [&](size_t task) {
        const size_t c = 1 + task / AppendParts;
        Append(rows, chunks[c], task % AppendParts, firstRow[c], firstCell[c], groupStart[c], progress);
    });
    for (size_t c = 1; c < chunks.size(); ++c)
        chunks[c].rows.cells = {}; // shared by two parts; the others gave theirs back
    OpenTextBlocks(rows, chunks, firstRow, progress);
    for (size_t row = 0; row < std::min<size_t>(HeaderRowLimit - 1, rows.size()); ++row)
        rows.CountFilled(row, rows.typeCode[row], -1);
    return rows;
}

namespace {

// Copies [begin, end) of an array behind others in slices, giving each copied slice back at once,
// so the copy never holds the chunk's memory and the table's at the same time.
template <typename T>
void CopyReleasing(T* to, LargeArray<T>& from, size_t begin, size_t end, const LoadProgress* progress) {
    constexpr size_t Slice = SliceBytes / sizeof(T);
    for (size_t at = begin; at < end; at += Slice) {
        ThrowIfCancelled(progress);
        const size_t n = std::min(Slice, end - at);
        std::memcpy(to + at, from.data() + at, n * sizeof(T));
        ReleaseLarge(from.data() + at, n * sizeof(T));
    }
}

} // namespace

void MeasurementTable::Append(Rows& rows, Chunk& chunk, size_t part, size_t firstRow, size_t firstCell,
                              uint64_t groupStart, const LoadProgress* progress) {
    Rows& from = chunk.rows;
    switch (part) {
    case 0: // the cells, most of the bytes, in two halves
    case 1: {
        const size_t half = from.cells.size() / 2;
        CopyReleasing(rows.cells.data() + firstCell, from.cells, part ? half : 0,
                      part ? from.cells.size() : half, progress);
        break;
    }
    case 2:
        CopyReleasing(rows.lineStart.data() + firstRow, from.lineStart, 0, from.lineStart.size(), progress);
        from.lineStart = {};
        break;
    default: {
        // Where each row's cells begin, from the start of its group in the table. Rows are counted
        // by this part's own array: lineStart, which size() reads, goes with another part.
        constexpr size_t Slice = SliceBytes / sizeof(uint16_t);
        const size_t rowCount = from.cellOffset.size();
        for (size_t at = 0; at < rowCount; at += Slice) {
            ThrowIfCancelled(progress);
            const size_t n = std::min(Slice, rowCount - at);
            for (size_t i = at; i < at + n; ++i) {
                const size_t row = firstRow + i;
                const uint64_t cellStart = firstCell + from.CellStart(i);
                if (row % Rows::RowsPerGroup == 0)
                    groupStart = rows.groupCellStart[row / Rows::RowsPerGroup] = cellStart;
                rows.cellOffset[row] = static_cast<uint16_t>(cellStart - groupStart);
            }
            ReleaseLarge(from.cellOffset.data() + at, n * sizeof(uint16_t));
        }
        CopyReleasing(rows.typeCode.data() + firstRow, from.typeCode, 0, from.typeCode.size(), progress);
        from.cellOffset = {};
        from.groupCellStart = {};
        from.typeCode = {};
    }
    }
}

// A TXT line announces how many lines follow in its text block; they are text records whatever
// they hold, and a line of the block whose first value is empty gets the continuation TYPE. A TXT
// line inside a block ends it and opens its own.
void MeasurementTable::OpenTextBlocks(Rows& rows, const std::vector<Chunk>& chunks,
                                      const std::vector<size_t>& firstRow, const LoadProgress* progress,
                                      size_t next, int64_t blockLast) {
    // next: the first row not yet looked at; blockLast: the open block's last row.
    size_t checked = 0;
    const auto openUpTo = [&](int64_t last) {
        for (; int64_t(next) <= last; ++next) {
            if (++checked % (size_t(1) << 20) == 0) ThrowIfCancelled(progress);
            // The line's filled columns move to its new code; an empty TYPE now reads as the
            // continuation TYPE.
            rows.CountFilled(next, rows.typeCode[next], -1);
            rows.typeCode[next] = rows.typeCode[next] == EmptyType ? ContinuationTypeCode : OtherTextType;
            rows.CountFilled(next, rows.typeCode[next], +1);
        }
    };
    // A last line still being written may change its count: following the file splits it again
    // from the block open before it.
    const int64_t lastRow = int64_t(rows.size()) - 1;
    bool lastRowIsText = int64_t(next) > lastRow; // looked at before: its state stays
    for (size_t c = 0; c < chunks.size(); ++c) {
        for (const auto& [localRow, count] : chunks[c].textRecords) {
            const size_t row = firstRow[c] + localRow;
            if (int64_t(row) == lastRow) {
                rows.blockLastBeforeLastRow = blockLast;
                lastRowIsText = true;
            }
            openUpTo(std::min(blockLast, int64_t(row)));
            next = row + 1;
            blockLast = int64_t(row) + std::max(count, 0);
        }
    }
    openUpTo(std::min(blockLast, lastRow));
    if (!lastRowIsText) rows.blockLastBeforeLastRow = blockLast;
    rows.blockLast = blockLast;
}

bool MeasurementTable::EndsInsideLine() const {
    const size_t size = rows_.text.size();
    return size && rows_.text.data()[size - 1] != '\n' && rows_.text.data()[size - 1] != '\r';
}

size_t MeasurementTable::WholeLineBytes(std::string_view appended) const {
    const DecodeEnd& end = rows_.decodeEnd;
    if (end.ended) return appended.size();
    const auto endsLine = [](unsigned c) { return c == '\n' || c == '\r' || c == 0; };
    if (end.encoding == TextEncoding::Utf16LE || end.encoding == TextEncoding::Utf16BE) {
        // Units begin at even offsets of the file; the first appended byte may finish one.
        const size_t first = size_t(end.rawSize % 2);
        if (appended.size() < first + 2) return 0;
        const bool little = end.encoding == TextEncoding::Utf16LE;
        for (size_t at = first + (appended.size() - first) / 2 * 2; at >= first + 2; at -= 2) {
            const auto lo = static_cast<unsigned char>(appended[at - 2 + (little ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(appended[at - 2 + (little ? 1 : 0)]);
            if (hi == 0 && endsLine(lo)) return at;
        }
        return 0;
    }
    // In Windows-1252 and in UTF-8 these bytes are never part of another character.
    for (size_t at = appended.size(); at > 0; --at)
        if (endsLine(static_cast<unsigned char>(appended[at - 1]))) return at;
    return 0;
}

namespace {

bool Matches(const std::string& filter, std::string_view type) {
    if (type.empty()) return false;
    if (filter.size() >= 2 && filter.back() == '*')
        return type.starts_with(std::string_view(filter).substr(0, filter.size() - 1));
    return type == filter;
}

// Grows an array by half again when it must grow, so that following a file keeps few reallocations.
template <typename T> void GrowTo(LargeArray<T>& array, size_t size) {
    if (size > array.capacity()) array.reserve(std::max(size, array.capacity() + array.capacity() / 2));
}

} // namespace

bool MeasurementTable::AppendFileBytes(std::string_view appended, char separator, uint64_t maxRows,
                                       const RowTest* narrowedBy) {
    Rows& rows = rows_;
    // Fewer bytes may be a byte-order mark in the making, and the encoding would change. Without
    // its test, a narrowing's rule is not the table's to apply to new rows.
    if (rows.decodeEnd.rawSize < 4 || (narrowed_ && !narrowedBy)) return false;
    if (appended.empty()) return true;
    try {
        std::string rawTail = rows.rawTail;
        rawTail.append(appended);
        if (rawTail.size() > FollowCheckBytes) rawTail.erase(0, rawTail.size() - FollowCheckBytes);
        std::string rawHead = rows.rawHead;
        if (rawHead.size() < FollowCheckBytes)
            rawHead.append(appended.substr(0, FollowCheckBytes - rawHead.size()));
        DecodeEnd end = rows.decodeEnd;
        if (end.ended) { // a NUL ended the text: nothing after it is read
            end.rawSize += appended.size();
            end.rawStable = end.rawSize;
            rows.rawTail.swap(rawTail);
            rows.rawHead.swap(rawHead);
            rows.decodeEnd = end;
            return true;
        }
        // The bytes of a character cut at the old end are decoded again with what completes it.
        std::string raw(
            std::string_view(rows.rawTail).substr(rows.rawTail.size() - size_t(end.rawSize - end.rawStable)));
        raw.append(appended);
        const std::string text = DecodeFollowing(raw, end);

        const size_t oldRows = rows.size();
        const bool splitAgain = EndsInsideLine();
        const size_t firstRow = splitAgain ? oldRows - 1 : oldRows;
        const size_t oldText = rows.text.size();
        const size_t lineFrom = splitAgain ? size_t(rows.lineStart[firstRow]) : oldText;
        const size_t textFrom = size_t(rows.decodeEnd.textStable);
        const size_t newText = textFrom + text.size();
        // The last row goes and comes again: its TYPE as first classified, read before the text
        // under it changes.
        uint8_t droppedCode = OtherType;
        if (splitAgain) {
            droppedCode = rows.typeCode[firstRow];
            if (droppedCode >= OtherType) droppedCode = TypeCodeOf(rows.Text(firstRow, TypeField));
        }

        // The text first, since the new rows are split in place; what it replaced is kept to restore.
        const std::string replaced(rows.text.view().substr(textFrom));
        if (newText > rows.text.capacity()) rows.text.reserve(std::max(newText, oldText + oldText / 2));
        rows.text.resize(std::max(newText, oldText));
        if (!text.empty()) std::memcpy(rows.text.data() + textFrom, text.data(), text.size());
        rows.text.resize(newText);
        const auto restoreText = [&] {
            rows.text.resize(textFrom + replaced.size());
            if (!replaced.empty()) std::memcpy(rows.text.data() + textFrom, replaced.data(), replaced.size());
        };
        std::vector<Chunk> chunks(1);
        Chunk& chunk = chunks[0];
        std::vector<size_t> chunkFirstRow;
        size_t firstCell = 0, rowTotal = 0;
        uint64_t rowLimit = 0;
        try {
            chunk.begin = lineFrom;
            chunk.end = newText;
            RowBuilder builder(chunk, rows.text.data());
            ForEachBoundary(rows.text.data() + lineFrom, newText - lineFrom, separator, [&](size_t at) {
                at += lineFrom;
                if (rows.text.data()[at] == separator)
                    builder.Separator(at);
                else
                    builder.Break(at);
            });
            builder.Finish();
            rowTotal = firstRow + chunk.rows.size();
            chunkFirstRow.push_back(firstRow);
            rowLimit = std::min(maxRows, MaxTableRows);
            if (rowTotal <= rowLimit) {
                firstCell = splitAgain ? size_t(rows.CellStart(firstRow)) : rows.cells.size();
                GrowTo(rows.lineStart, rowTotal);
                GrowTo(rows.cellOffset, rowTotal);
                GrowTo(rows.typeCode, rowTotal);
                GrowTo(rows.groupCellStart, (rowTotal + Rows::RowsPerGroup - 1) / Rows::RowsPerGroup);
                GrowTo(rows.cells, firstCell + chunk.rows.cells.size());
                if (shown_.size() + chunk.rows.size() > shown_.capacity())
                    shown_.reserve(std::max(shown_.size() + chunk.rows.size(), shown_.capacity() + shown_.capacity() / 2));
            }
        } catch (...) {
            restoreText();
            throw;
        }
        if (rowTotal > rowLimit) {
            restoreText();
            return false;
        }

        // Nothing below can fail: every array has room.
        const int64_t blockBefore = splitAgain ? rows.blockLastBeforeLastRow : rows.blockLast;
        if (splitAgain) {
            if (droppedCode < rows.keywordFormCounts.size()) --rows.keywordFormCounts[droppedCode];
            // Its columns leave the counts under the code it has now, before its cells change.
            if (firstRow >= HeaderRowLimit - 1) rows.CountFilled(firstRow, rows.typeCode[firstRow], -1);
            const bool wasShown = !Filtered() || (!shown_.empty() && shown_.back() == firstRow);
            if (wasShown) CountShownFilled(firstRow, -1);
            if (!shown_.empty() && shown_.back() == firstRow) shown_.pop_back();
        }
        const size_t groupStartRow = firstRow / Rows::RowsPerGroup;
        const uint64_t groupStart = firstRow % Rows::RowsPerGroup ? rows.groupCellStart[groupStartRow] : 0;
        for (size_t code = 0; code < rows.keywordFormCounts.size(); ++code)
            rows.keywordFormCounts[code] += chunk.rows.keywordFormCounts[code];
        for (size_t code = 0; code < rows.filledByCode.size(); ++code)
            for (size_t f = 0; f < rows.filledByCode[code].size(); ++f)
                rows.filledByCode[code][f] += chunk.rows.filledByCode[code][f];
        rows.lineStart.resize_for_overwrite(rowTotal);
        rows.cellOffset.resize_for_overwrite(rowTotal);
        rows.typeCode.resize_for_overwrite(rowTotal);
        rows.groupCellStart.resize_for_overwrite((rowTotal + Rows::RowsPerGroup - 1) / Rows::RowsPerGroup);
        rows.cells.resize_for_overwrite(firstCell + chunk.rows.cells.size());
        for (size_t part = 0; part < AppendParts; ++part)
            Append(rows, chunk, part, firstRow, firstCell, groupStart, nullptr);
        OpenTextBlocks(rows, chunks, chunkFirstRow, nullptr, firstRow, blockBefore);
        for (size_t row = firstRow; row < std::min<size_t>(HeaderRowLimit - 1, rowTotal); ++row)
            rows.CountFilled(row, rows.typeCode[row], -1);
        const size_t shownBefore = shown_.size();
        if (narrowed_) {
            for (size_t row = firstRow; row < rowTotal; ++row)
                if (FilterShows(row) && narrowedBy->Holds(RowView(*this, row)))
                    shown_.push_back(static_cast<uint32_t>(row)); // within the capacity reserved above
        } else {
            AddShown(rows, filter_, firstRow, shown_);
        }
        if (!Filtered())
            for (size_t row = firstRow; row < rowTotal; ++row)
                CountShownFilled(row, +1);
        else
            for (size_t i = shownBefore; i < shown_.size(); ++i)
                CountShownFilled(shown_[i], +1);
        if (recNo_ != npos && recNo_ >= RecordCount()) recNo_ = RecordCount() ? RecordCount() - 1 : npos;
        rows.rawTail.swap(rawTail);
        rows.rawHead.swap(rawHead);
        rows.decodeEnd = end;
        return true;
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

void MeasurementTable::LoadFromFile(const std::string& path, char separator, LoadProgress* progress,
                                    const LoadOptions& options, FileIdentity* read) {
    ThrowIfCancelled(progress);
    ByteBuffer bytes = ReadWholeFile(path, progress, ThreadCount(options), read);
    Load(std::move(bytes), separator, progress, options, path);
}

void MeasurementTable::LoadFromBytes(ByteBuffer bytes, char separator, LoadProgress* progress,
                                     const LoadOptions& options) {
    Load(std::move(bytes), separator, progress, options, {});
}

void MeasurementTable::Load(ByteBuffer bytes, char separator, LoadProgress* progress, const LoadOptions& options,
                            const std::string& path) {
    try {
        if (progress && progress->bytesTotal == 0) {
            progress->bytesTotal = bytes.size();
            progress->bytesDone = LoadProgress::ReadShare(bytes.size());
        }
        ThrowIfCancelled(progress);
        const size_t tailBytes = std::min(bytes.size(), FollowCheckBytes);
        std::string rawTail(bytes.view().substr(bytes.size() - tailBytes));
        std::string rawHead(bytes.view().substr(0, std::min(bytes.size(), FollowCheckBytes)));
        DecodeEnd decodeEnd;
        DecodeToWindows1252(bytes, progress, &decodeEnd);
        ThrowIfCancelled(progress);
        Rows rows = Build(std::move(bytes), separator, progress, options, path);
        rows.rawTail.swap(rawTail);
        rows.rawHead.swap(rawHead);
        rows.decodeEnd = decodeEnd;
        FilledCounts filled{};
        std::vector<uint32_t> shown = ViewOf(rows, filter_, progress, filled);
        ThrowIfCancelled(progress);
        // Nothing below can fail: rows and view come in together.
        rows_ = std::move(rows);
        shown_.swap(shown);
        narrowed_ = false;
        filled_ = filled;
        First();
        if (progress) progress->bytesDone = progress->bytesTotal.load();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

void MeasurementTable::swap(MeasurementTable& other) noexcept {
    std::swap(rows_, other.rows_);
    filter_.swap(other.filter_);
    std::swap(narrowed_, other.narrowed_);
    shown_.swap(other.shown_);
    std::swap(filled_, other.filled_);
    std::swap(recNo_, other.recNo_);
}

void MeasurementTable::EmptyDataSet() {
    rows_ = Rows();
    shown_.clear();
    narrowed_ = false;
    filled_ = {};
    recNo_ = npos;
}

void MeasurementTable::SetFilter(std::string_view text) {
    std::string filter = Utf8ToWindows1252(text);
    FilledCounts filled{};
    std::vector<uint32_t> shown = ViewOf(rows_, filter, nullptr, filled);
    filter_.swap(filter);
    shown_.swap(shown);
    narrowed_ = false;
    filled_ = filled;
    First();
}

void MeasurementTable::ShowOnly(std::vector<uint32_t> rows) {
    shown_.swap(rows);
    narrowed_ = true;
    filled_ = {};
    for (const uint32_t row : shown_)
        CountShownFilled(row, +1);
    First();
}

bool MeasurementTable::FilterShows(size_t row) const {
    if (filter_.empty()) return true;
    const uint8_t code = rows_.typeCode[row];
    return Matches(filter_, code >= OtherType ? rows_.Text(row, TypeField) : KeywordTypes[code]);
}

void MeasurementTable::SetFilterShowingOnly(std::string_view filter, std::vector<uint32_t> rows) {
    std::string converted = Utf8ToWindows1252(filter);
    filter_.swap(converted);
    ShowOnly(std::move(rows));
}

std::vector<uint32_t> MeasurementTable::RowsWhere(std::string_view filterText, const RowTest& test,
                                                  unsigned threads, LoadProgress* progress) const {
    const std::string filter = Utf8ToWindows1252(filterText);
    std::array<bool, KeywordTypes.size()> keywordMatches{};
    for (size_t code = 0; code < KeywordTypes.size(); ++code)
        keywordMatches[code] = filter.empty() || Matches(filter, KeywordTypes[code]);
    const auto filterShows = [&](size_t row) {
        const uint8_t code = rows_.typeCode[row];
        return code >= OtherType ? filter.empty() || Matches(filter, rows_.Text(row, TypeField))
                                 : keywordMatches[code];
    };
    // A bit per row while testing; each block of rows fills words of its own.
    constexpr size_t BlockRows = size_t(1) << 16;
    const size_t total = rowCount();
    const size_t blocks = (total + BlockRows - 1) / BlockRows;
    if (threads == 0) threads = MachineTaskThreads();
    if (progress) progress->bytesTotal = total;
    std::vector<uint64_t> bits((total + 63) / 64);
    std::vector<size_t> firstOfBlock(blocks + 1);
    std::atomic<bool> stop{false};
    RunTasks(blocks, threads, stop, [&](size_t block) {
        ThrowIfCancelled(progress);
        const size_t end = std::min(total, (block + 1) * BlockRows);
        size_t count = 0;
        for (size_t row = block * BlockRows; row < end; ++row)
            if (filterShows(row) && test.Holds(RowView(*this, row))) {
                bits[row / 64] |= uint64_t(1) << (row % 64);
                ++count;
            }
        firstOfBlock[block + 1] = count;
        if (progress) {
            progress->rows += end - block * BlockRows;
            progress->bytesDone += end - block * BlockRows;
        }
    });
    for (size_t block = 0; block < blocks; ++block)
        firstOfBlock[block + 1] += firstOfBlock[block];
    std::vector<uint32_t> rows(firstOfBlock[blocks]);
    constexpr size_t BlockWords = BlockRows / 64;
    RunTasks(blocks, threads, stop, [&](size_t block) {
        size_t out = firstOfBlock[block];
        const size_t endWord = std::min(bits.size(), (block + 1) * BlockWords);
        for (size_t w = block * BlockWords; w < endWord; ++w)
            for (uint64_t word = bits[w]; word; word &= word - 1)
                rows[out++] = static_cast<uint32_t>(w * 64 + size_t(std::countr_zero(word)));
    });
    ThrowIfCancelled(progress);
    return rows;
}

std::vector<uint32_t> MeasurementTable::ViewOf(const Rows& rows, const std::string& filter,
                                               const LoadProgress* progress, FilledCounts& filled) {
    filled = {};
    const auto addCode = [&](size_t code) {
        for (size_t f = 0; f < filled.size(); ++f)
            filled[f] += rows.filledByCode[code][f];
    };
    std::vector<uint32_t> shown;
    if (filter.empty()) {
        for (size_t code = 0; code < rows.filledByCode.size(); ++code)
            addCode(code);
        return shown;
    }
    for (size_t code = 0; code < KeywordTypes.size(); ++code)
        if (Matches(filter, KeywordTypes[code])) addCode(code);
    AddShown(rows, filter, 0, shown, progress, &filled);
    // Capacity never written costs no memory; too little would make the first append copy it all.
    shown.reserve(WithGrowthRoom(shown.size()));
    return shown;
}

void MeasurementTable::AddShown(const Rows& rows, const std::string& filter, size_t firstRow,
                                std::vector<uint32_t>& shown, const LoadProgress* progress,
                                FilledCounts* otherTypeFilled) {
    if (filter.empty()) return;
    std::array<bool, KeywordTypes.size()> keywordMatches{};
    for (size_t code = 0; code < KeywordTypes.size(); ++code)
        keywordMatches[code] = Matches(filter, KeywordTypes[code]);
    // Rows of other TYPEs are matched by their text, so their columns are counted row by row.
    const auto& codes = rows.typeCode;
    for (size_t row = firstRow; row < rows.size(); ++row) {
        if (row % (size_t(1) << 22) == 0) ThrowIfCancelled(progress);
        if (codes[row] >= OtherType ? Matches(filter, rows.Text(row, TypeField)) : keywordMatches[codes[row]]) {
            shown.push_back(static_cast<uint32_t>(row));
            if (otherTypeFilled && codes[row] >= OtherType && row >= HeaderRowLimit - 1) {
                const uint32_t fields = rows.FilledFields(row);
                for (size_t f = 0; f < otherTypeFilled->size(); ++f)
                    (*otherTypeFilled)[f] += (fields >> f) & 1;
            }
        }
    }
}

void MeasurementTable::CountShownFilled(size_t row, int sign) {
    if (row < HeaderRowLimit - 1) return; // the first nine lines run as text, never in columns
    const uint32_t fields = rows_.FilledFields(row);
    for (size_t f = 0; f < filled_.size(); ++f)
        if (fields & (uint32_t(1) << f)) filled_[f] += size_t(sign);
}

std::array<size_t, 30> MeasurementTable::RecordTypeCounts() const {
    std::array<size_t, 30> counts{};
    for (uint8_t code : rows_.typeCode)
        if (const int8_t type = RecordTypeOfCode[code]; type >= 0)
            ++counts[size_t(type)];
        else
            ++counts[29];
    return counts;
}

bool MeasurementTable::Locate(int32_t rowNo) {
    if (rowNo < 1 || size_t(rowNo) > rowCount()) return false;
    const auto row = static_cast<uint32_t>(rowNo - 1);
    if (!Filtered()) {
        recNo_ = row;
        return true;
    }
    const auto it = std::lower_bound(shown_.begin(), shown_.end(), row);
    if (it == shown_.end() || *it != row) return false;
    recNo_ = static_cast<size_t>(it - shown_.begin());
    return true;
}

} // namespace kiv
