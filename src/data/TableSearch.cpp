#include "TableSearch.h"

#include "Windows1252.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace kiv {

namespace {

constexpr int LastColumn = MeasurementTable::LastTextField;

// Windows-1252 to lower case: ASCII, the Latin-1 letters (not × and ß) and the four letters the
// code page adds in 0x80..0x9F (Š Œ Ž Ÿ).
constexpr std::array<unsigned char, 256> LowerCaseTable() {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b)
        table[size_t(b)] = static_cast<unsigned char>(b + 0x20);
    for (int b = 0xC0; b <= 0xDE; ++b)
        if (b != 0xD7) table[size_t(b)] = static_cast<unsigned char>(b + 0x20);
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}
constexpr std::array<unsigned char, 256> LowerCase = LowerCaseTable();

unsigned char Fold(char c) {
    return LowerCase[static_cast<unsigned char>(c)];
}

bool IsCaseless(unsigned char folded) {
    for (int b = 0; b < 256; ++b)
        if (b != folded && LowerCase[size_t(b)] == folded) return false;
    return true;
}

// Bytes most values are made of; a search anchored on one of them stops at nearly every value.
bool IsCommonByte(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ' ' || c == '+';
}

} // namespace

TableSearch::Anchor TableSearch::ChooseAnchor(const std::string& needle, bool matchCase) {
    Anchor anchor;
    for (size_t k = needle.size(); k-- > 0;)
        if (!IsCommonByte(needle[k])) {
            anchor.offset = k;
            break;
        }
    anchor.byte = needle[anchor.offset];
    anchor.other = anchor.byte;
    if (!matchCase && !IsCaseless(static_cast<unsigned char>(anchor.byte)))
        for (int b = 0; b < 256; ++b)
            if (b != static_cast<unsigned char>(anchor.byte) &&
                LowerCase[size_t(b)] == static_cast<unsigned char>(anchor.byte))
                anchor.other = static_cast<char>(b);
    return anchor;
}

TableSearch::TableSearch(std::string_view utf8Text, bool matchCase)
    : needle_(Utf8ToWindows1252(utf8Text)), matchCase_(matchCase) {
    if (!matchCase_)
        for (char& c : needle_)
            c = static_cast<char>(Fold(c));
    if (!needle_.empty()) anchor_ = ChooseAnchor(needle_, matchCase_);
    digitsOnly_ = !needle_.empty() &&
                  std::all_of(needle_.begin(), needle_.end(), [](char c) { return c >= '0' && c <= '9'; });
    blanksOnly_ = !needle_.empty() && needle_.size() <= MeasurementTable::ContinuationType.size() &&
                  needle_.find_first_not_of(' ') == std::string::npos;
}

bool TableSearch::Matches(std::string_view ansiValue) const {
    if (needle_.empty() || ansiValue.size() < needle_.size()) return false;
    // Jump from one occurrence of the anchor byte (in either case) to the next with memchr, and
    // compare the whole text only there.
    const char* const end = ansiValue.data() + ansiValue.size();
    const char* const lastHit = end - needle_.size() + anchor_.offset;
    const char* scan = ansiValue.data() + anchor_.offset;
    const auto next = [&](char byte) {
        const auto* at = static_cast<const char*>(std::memchr(scan, byte, size_t(end - scan)));
        return at ? at : end;
    };
    const char* nextByte = next(anchor_.byte);
    const char* nextOther = anchor_.other == anchor_.byte ? end : next(anchor_.other);
    while (true) {
        const char* const hit = std::min(nextByte, nextOther);
        if (hit > lastHit) return false;
        const char* const start = hit - anchor_.offset;
        size_t k = 0;
        if (matchCase_)
            k = std::memcmp(start, needle_.data(), needle_.size()) == 0 ? needle_.size() : 0;
        else
            while (k < needle_.size() && Fold(start[k]) == static_cast<unsigned char>(needle_[k]))
                ++k;
        if (k == needle_.size()) return true;
        scan = hit + 1;
        if (nextByte == hit) nextByte = next(anchor_.byte);
        if (nextOther == hit) nextOther = next(anchor_.other);
    }
}

bool TableSearch::SpanMayMatch(std::string_view span) const {
    return Matches(span);
}

std::optional<int> TableSearch::FindInRow(const RowView& row, int firstColumn, int lastColumn,
                                          SearchDirection direction) const {
    if (firstColumn > lastColumn) return std::nullopt;
    const bool textsMayMatch =
        lastColumn > MeasurementTable::RowNoField && (blanksOnly_ || SpanMayMatch(row.Span()));
    const bool rowNoMayMatch = digitsOnly_ && firstColumn == MeasurementTable::RowNoField;
    if (!textsMayMatch && !rowNoMayMatch) return std::nullopt;

    std::array<std::string_view, MeasurementTable::LastTextField + 1> texts{};
    if (textsMayMatch) row.Texts(texts);
    char number[16];
    const auto written = std::to_chars(std::begin(number), std::end(number), row.RowNo()).ptr;
    const auto value = [&](int column) {
        return column == MeasurementTable::RowNoField ? std::string_view(number, size_t(written - number))
                                                      : texts[size_t(column)];
    };
    const bool forward = direction == SearchDirection::Forward;
    for (int k = 0; k <= lastColumn - firstColumn; ++k) {
        const int column = forward ? firstColumn + k : lastColumn - k;
        if (Matches(value(column))) return column;
    }
    return std::nullopt;
}

std::optional<TableCell> TableSearch::FindInRecords(const MeasurementTable& table, size_t first, size_t end,
                                                    SearchDirection direction) const {
    // Rows that follow each other in the file lie side by side in its text: a block of them is
    // passed over with one scan when its text does not hold the needle.
    constexpr size_t BlockRecords = 256;
    const bool forward = direction == SearchDirection::Forward;
    const bool blocksMaySkip = !digitsOnly_ && !blanksOnly_;
    for (size_t done = 0; done < end - first;) {
        const size_t blockSize = std::min(BlockRecords, end - first - done);
        const size_t low = forward ? first + done : end - done - blockSize;
        const size_t high = low + blockSize - 1;
        done += blockSize;
        const RowView lowRow = table.Record(low), highRow = table.Record(high);
        if (blocksMaySkip && size_t(highRow.RowNo() - lowRow.RowNo()) == high - low) {
            const std::string_view lowSpan = lowRow.Span(), highSpan = highRow.Span();
            if (!Matches({lowSpan.data(), size_t(highSpan.data() + highSpan.size() - lowSpan.data())}))
                continue;
        }
        for (size_t k = 0; k < blockSize; ++k) {
            const size_t record = forward ? low + k : high - k;
            if (const auto column = FindInRow(table.Record(record), 0, LastColumn, direction))
                return TableCell{record, *column};
        }
    }
    return std::nullopt;
}

SearchResult TableSearch::Find(const MeasurementTable& table, std::optional<TableCell> from,
                               SearchDirection direction) const {
    const size_t count = table.RecordCount();
    if (needle_.empty() || count == 0) return {};
    if (from && (from->record >= count || from->column < 0 || from->column > LastColumn)) from.reset();
    if (!from) return {FindInRecords(table, 0, count, direction), false};

    const bool forward = direction == SearchDirection::Forward;
    const TableCell start = *from;
    const RowView startRow = table.Record(start.record);
    // The rest of the starting row, the other rows up to the end, then round from the other end
    // back to the starting row's cells up to and including the starting cell.
    if (const auto column = forward ? FindInRow(startRow, start.column + 1, LastColumn, direction)
                                    : FindInRow(startRow, 0, start.column - 1, direction))
        return {TableCell{start.record, *column}, false};
    const auto [beforeFirst, beforeEnd] =
        forward ? std::pair(start.record + 1, count) : std::pair(size_t(0), start.record);
    if (const auto cell = FindInRecords(table, beforeFirst, beforeEnd, direction)) return {cell, false};
    const auto [afterFirst, afterEnd] =
        forward ? std::pair(size_t(0), start.record) : std::pair(start.record + 1, count);
    if (const auto cell = FindInRecords(table, afterFirst, afterEnd, direction)) return {cell, true};
    if (const auto column = forward ? FindInRow(startRow, 0, start.column, direction)
                                    : FindInRow(startRow, start.column, LastColumn, direction))
        return {TableCell{start.record, *column}, true};
    return {};
}

size_t RecordForLine(const MeasurementTable& table, int64_t rowNo) {
    const size_t count = table.RecordCount();
    if (count == 0) return MeasurementTable::npos;
    size_t low = 0, high = count; // the first shown record whose ROWNO is at least rowNo
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (table.Record(mid).RowNo() < rowNo)
            low = mid + 1;
        else
            high = mid;
    }
    return low < count ? low : count - 1;
}

} // namespace kiv
