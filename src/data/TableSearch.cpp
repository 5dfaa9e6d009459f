#include "TableSearch.h"

#include "Windows1252.h"

#include <algorithm>
#include <charconv>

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

bool ContainsFolded(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    const unsigned char first = Fold(needle[0]);
    const size_t last = hay.size() - needle.size();
    for (size_t at = 0; at <= last; ++at) {
        if (Fold(hay[at]) != first) continue;
        size_t k = 1;
        while (k < needle.size() && Fold(hay[at + k]) == static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

} // namespace

TableSearch::TableSearch(std::string_view utf8Text, bool matchCase)
    : needle_(Utf8ToWindows1252(utf8Text)), matchCase_(matchCase) {
    if (!matchCase_)
        for (char& c : needle_)
            c = static_cast<char>(Fold(c));
    digitsOnly_ = !needle_.empty() &&
                  std::all_of(needle_.begin(), needle_.end(), [](char c) { return c >= '0' && c <= '9'; });
    blanksOnly_ = !needle_.empty() && needle_.size() <= MeasurementTable::ContinuationType.size() &&
                  needle_.find_first_not_of(' ') == std::string::npos;
}

bool TableSearch::Matches(std::string_view ansiValue) const {
    if (needle_.empty()) return false;
    return matchCase_ ? ansiValue.find(needle_) != std::string_view::npos
                      : ContainsFolded(ansiValue, needle_);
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

    std::array<std::string_view, MeasurementTable::TextFieldCount> texts{};
    if (textsMayMatch) row.Texts(texts);
    char number[16];
    const auto written = std::to_chars(std::begin(number), std::end(number), row.RowNo()).ptr;
    const auto value = [&](int column) {
        return column == MeasurementTable::RowNoField ? std::string_view(number, size_t(written - number))
                                                      : texts[size_t(column - 1)];
    };
    const bool forward = direction == SearchDirection::Forward;
    for (int k = 0; k <= lastColumn - firstColumn; ++k) {
        const int column = forward ? firstColumn + k : lastColumn - k;
        if (Matches(value(column))) return column;
    }
    return std::nullopt;
}

SearchResult TableSearch::Find(const MeasurementTable& table, std::optional<TableCell> from,
                               SearchDirection direction) const {
    const size_t count = table.RecordCount();
    if (needle_.empty() || count == 0) return {};
    if (from && (from->record >= count || from->column < 0 || from->column > LastColumn)) from.reset();
    const bool forward = direction == SearchDirection::Forward;

    // Whole rows from `first` on, `rows` of them, in the direction, wrapping at the ends.
    const auto scanRows = [&](size_t first, size_t rows) -> std::optional<TableCell> {
        for (size_t k = 0; k < rows; ++k) {
            const size_t record = forward ? (first + k) % count : (first + count - k) % count;
            if (const auto column = FindInRow(table.Record(record), 0, LastColumn, direction))
                return TableCell{record, *column};
        }
        return std::nullopt;
    };

    if (!from) {
        if (const auto cell = scanRows(forward ? 0 : count - 1, count)) return {cell, false};
        return {};
    }
    const TableCell start = *from;
    const RowView startRow = table.Record(start.record);
    // The rest of the starting row, the other rows up to the end, then round from the other end.
    if (const auto column = forward ? FindInRow(startRow, start.column + 1, LastColumn, direction)
                                    : FindInRow(startRow, 0, start.column - 1, direction))
        return {TableCell{start.record, *column}, false};
    const size_t beforeEnd = forward ? count - 1 - start.record : start.record;
    if (const auto cell = scanRows(forward ? start.record + 1 : start.record + count - 1, beforeEnd))
        return {cell, false};
    if (const auto cell = scanRows(forward ? 0 : count - 1, count - 1 - beforeEnd)) return {cell, true};
    // Last, the starting row's cells up to and including the starting cell.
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
