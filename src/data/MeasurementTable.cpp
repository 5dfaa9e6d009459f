#include "MeasurementTable.h"

#include "BoundaryScanner.h"
#include "ElementTypes.h"
#include "LoadError.h"
#include "SplitLine.h"
#include "Windows1252.h"

#include <algorithm>
#include <limits>
#include <new>
#include <type_traits>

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
constexpr uint8_t OtherType = KeywordTypes.size();
constexpr size_t TxtCountValue = 10;

void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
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
    return table_->rows_.recordType[row_];
}

std::string_view RowView::Text(int field) const {
    if (field < MeasurementTable::TypeField || field > MeasurementTable::LastTextField) return {};
    const auto& rows = table_->rows_;
    if (field == MeasurementTable::TypeField && rows.typeCode[row_] != OtherType)
        return KeywordTypes[rows.typeCode[row_]];
    const uint8_t* p = rows.cells.data() + rows.cellStart[row_];
    if (field > *p++) return {};
    uint64_t pos = rows.lineStart[row_];
    uint64_t start = pos, length = 0;
    for (int k = MeasurementTable::TypeField; k <= field; ++k) {
        start = pos + GetVarint(p);
        length = *p++;
        pos = start + length;
    }
    return {rows.text.data() + start, length};
}

void RowView::Texts(std::array<std::string_view, 28>& texts) const {
    static_assert(std::tuple_size_v<std::remove_reference_t<decltype(texts)>> ==
                  MeasurementTable::LastTextField + 1);
    texts.fill({});
    const auto& rows = table_->rows_;
    const uint8_t* p = rows.cells.data() + rows.cellStart[row_];
    const int count = std::min<int>(*p++, MeasurementTable::LastTextField);
    uint64_t pos = rows.lineStart[row_];
    for (int k = MeasurementTable::TypeField; k <= count; ++k) {
        const uint64_t start = pos + GetVarint(p);
        const uint64_t length = *p++;
        texts[size_t(k)] = {rows.text.data() + start, length};
        pos = start + length;
    }
    if (rows.typeCode[row_] != OtherType)
        texts[MeasurementTable::TypeField] = KeywordTypes[rows.typeCode[row_]];
}

// Collects the rows while the boundaries of the text (separators and line breaks) stream by.
// Values follow SplitLine's rules: every value before a separator counts, even empty; a blank
// remainder after the last one does not; only the first 27 are kept.
class MeasurementTable::RowBuilder {
  public:
    RowBuilder(MeasurementTable::Rows& rows, const char* text) : rows_(rows), text_(text) {}

    void Separator(size_t at) {
        if (count_ == values_.size()) return; // the rest of the line is not stored
        values_[count_++] = Trim({text_ + valueStart_, at - valueStart_});
        valueStart_ = at + 1;
    }

    void Break(size_t at) {
        // The LF of a CR LF pair: the CR already ended the line.
        if (text_[at] == '\n' && at > 0 && text_[at - 1] == '\r' && at == lineStart_) {
            lineStart_ = valueStart_ = at + 1;
            return;
        }
        EndLine(at);
        lineStart_ = valueStart_ = at + 1;
    }

    void Finish(size_t size) {
        if (lineStart_ < size) // a break at the very end adds no empty line
            EndLine(size);
    }

  private:
    void EndLine(size_t at);

    MeasurementTable::Rows& rows_;
    const char* text_;
    std::array<std::string_view, MeasurementTable::TextFieldCount> values_;
    size_t count_ = 0;
    size_t lineStart_ = 0;
    size_t valueStart_ = 0;
    int32_t pendingTextLines_ = 0;
};

void MeasurementTable::RowBuilder::EndLine(size_t at) {
    if (count_ < values_.size())
        if (const auto rest = Trim({text_ + valueStart_, at - valueStart_}); !rest.empty())
            values_[count_++] = rest;
    if (rows_.lineStart.size() >= size_t(std::numeric_limits<int32_t>::max()))
        throw OutOfMemoryError(); // ROWNO is a signed 32-bit integer

    const std::string_view first = count_ ? values_[0] : std::string_view();
    const bool inTextBlock = pendingTextLines_ > 0;
    const int32_t recordType = GetRecordType(first, pendingTextLines_);
    const bool continuation = recordType == TextRecordType && first.empty();
    uint8_t typeCode = continuation ? ContinuationTypeCode : first.empty() ? EmptyType : OtherType;
    if (!inTextBlock && recordType >= 0)
        typeCode = static_cast<uint8_t>(
            first.size() == ElementNames[size_t(recordType)].size() ? recordType : recordType + 29);
    rows_.typeCode.push_back(typeCode);
    rows_.lineStart.push_back(lineStart_);
    rows_.cellStart.push_back(rows_.cells.size());
    rows_.recordType.push_back(static_cast<int8_t>(recordType));
    rows_.cells.push_back(static_cast<uint8_t>(count_));
    const char* valueEnd = text_ + lineStart_;
    for (size_t v = 0; v < count_; ++v) {
        const size_t length = std::min(values_[v].size(), MeasurementTable::TextSize); // cut without notice
        PutVarint(rows_.cells, static_cast<uint64_t>(values_[v].data() - valueEnd));
        rows_.cells.push_back(static_cast<uint8_t>(length));
        valueEnd = values_[v].data() + length;
    }
    // The count is read from the line as written: TXT-C announces nothing, and a TXT line inside a
    // block replaces what remained.
    if (first == "TXT")
        pendingTextLines_ = count_ >= TxtCountValue ? StrToIntDef(values_[TxtCountValue - 1], 0) : 0;
    count_ = 0;
}

MeasurementTable::Rows MeasurementTable::Build(ByteBuffer text, char separator) {
    Rows rows;
    rows.text = std::move(text);
    const size_t size = rows.text.size();
    // A typical report line is longer than 32 bytes; reserving that many rows spares most copies
    // of growing, and reserved pages that are never written cost no memory.
    const size_t expectedRows = size / 32 + 16;
    rows.lineStart.reserve(expectedRows);
    rows.cellStart.reserve(expectedRows);
    rows.recordType.reserve(expectedRows);
    rows.typeCode.reserve(expectedRows);
    rows.cells.reserve(size / 2);

    RowBuilder builder(rows, rows.text.data());
    const char* const data = rows.text.data();
    ForEachBoundary(data, size, separator, [&](size_t at) {
        if (data[at] == separator)
            builder.Separator(at);
        else
            builder.Break(at);
    });
    builder.Finish(size);
    return rows;
}

void MeasurementTable::LoadFromFile(const std::string& path, char separator, LoadProgress* progress) {
    ThrowIfCancelled(progress);
    ByteBuffer bytes = ReadWholeFile(path);
    if (progress) {
        progress->bytesTotal = bytes.size();
        progress->bytesDone = bytes.size();
    }
    LoadFromBytes(std::move(bytes), separator, progress);
}

void MeasurementTable::LoadFromBytes(ByteBuffer bytes, char separator, LoadProgress* progress) {
    try {
        ThrowIfCancelled(progress);
        DecodeToWindows1252(bytes);
        ThrowIfCancelled(progress);
        Rows rows = Build(std::move(bytes), separator);
        if (progress) progress->rows = rows.lineStart.size();
        ThrowIfCancelled(progress);
        rows_ = std::move(rows);
        RebuildView();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
    First();
}

void MeasurementTable::swap(MeasurementTable& other) noexcept {
    std::swap(rows_, other.rows_);
    filter_.swap(other.filter_);
    shown_.swap(other.shown_);
    std::swap(recNo_, other.recNo_);
}

void MeasurementTable::EmptyDataSet() {
    rows_ = Rows();
    shown_.clear();
    recNo_ = npos;
}

bool MeasurementTable::Matches(std::string_view type) const {
    if (type.empty()) return false;
    if (filter_.size() >= 2 && filter_.back() == '*')
        return type.starts_with(std::string_view(filter_).substr(0, filter_.size() - 1));
    return type == filter_;
}

void MeasurementTable::SetFilter(std::string_view text) {
    filter_ = Utf8ToWindows1252(text);
    RebuildView();
    First();
}

void MeasurementTable::RebuildView() {
    shown_.clear();
    if (!Filtered()) return;
    std::array<bool, KeywordTypes.size()> keywordMatches{};
    for (size_t code = 0; code < KeywordTypes.size(); ++code)
        keywordMatches[code] = Matches(KeywordTypes[code]);
    const auto& codes = rows_.typeCode;
    for (size_t row = 0; row < rowCount(); ++row)
        if (codes[row] == OtherType ? Matches(Row(row).Text(TypeField)) : keywordMatches[codes[row]])
            shown_.push_back(static_cast<uint32_t>(row));
    shown_.shrink_to_fit();
}

std::array<size_t, 30> MeasurementTable::RecordTypeCounts() const {
    std::array<size_t, 30> counts{};
    for (int8_t type : rows_.recordType)
        ++counts[type < 0 ? 29 : size_t(type)];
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
