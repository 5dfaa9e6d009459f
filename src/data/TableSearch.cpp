#include "TableSearch.h"

#include "Windows1252.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KIV_SEARCH_SSE2 1
#endif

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

// The upper-case letter a folded byte stands for; the byte itself when it has no other case.
char UpperCaseOf(char folded) {
    for (int b = 0; b < 256; ++b)
        if (b != static_cast<unsigned char>(folded) &&
            LowerCase[size_t(b)] == static_cast<unsigned char>(folded))
            return static_cast<char>(b);
    return folded;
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
    anchor.other = matchCase ? anchor.byte : UpperCaseOf(anchor.byte);
    return anchor;
}

char TableSearch::OtherCase(char byte) const {
    return matchCase_ ? byte : UpperCaseOf(byte);
}

bool TableSearch::EqualsAt(const char* start) const {
    if (matchCase_) return std::memcmp(start, needle_.data(), needle_.size()) == 0;
    for (size_t k = 0; k < needle_.size(); ++k)
        if (Fold(start[k]) != static_cast<unsigned char>(needle_[k])) return false;
    return true;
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
    if (!needle_.empty()) {
        firstOther_ = OtherCase(needle_.front());
        lastOther_ = OtherCase(needle_.back());
    }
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
        if (EqualsAt(hit - anchor_.offset)) return true;
        scan = hit + 1;
        if (nextByte == hit) nextByte = next(anchor_.byte);
        if (nextOther == hit) nextOther = next(anchor_.other);
    }
}

bool TableSearch::SpanMayMatch(std::string_view span) const {
#ifdef KIV_SEARCH_SSE2
    // Sixteen places at a time: where the needle's first and last bytes (in either case) both sit
    // at the needle's distance, the whole needle is compared. Digits, the bytes most of a report is
    // made of, pass this test about once in a hundred places, where a scan for one byte stops at
    // nearly every value.
    const size_t n = needle_.size();
    const char* at = span.data();
    if (span.size() >= n + 16) {
        const char* const stop = span.data() + span.size() - n + 1; // past the last place it may start
        const __m128i first = _mm_set1_epi8(needle_.front()), firstOther = _mm_set1_epi8(firstOther_);
        const __m128i last = _mm_set1_epi8(needle_.back()), lastOther = _mm_set1_epi8(lastOther_);
        for (; at + 16 <= stop; at += 16) {
            const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
            const __m128i both =
                _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(heads, firstOther)),
                              _mm_or_si128(_mm_cmpeq_epi8(tails, last), _mm_cmpeq_epi8(tails, lastOther)));
            for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1)
                if (EqualsAt(at + std::countr_zero(bits))) return true;
        }
    }
    return Matches({at, size_t(span.data() + span.size() - at)});
#else
    return Matches(span);
#endif
}

bool TableSearch::NumberRangeHolds(uint64_t low, uint64_t high, std::string_view digits) {
    // n holds the digits d (L of them) ending s places from its right end when n / 10^s, taken
    // modulo 10^L, is d, and n has digits left of them should d begin with a zero. So for each s
    // the quotients of the range (a range themselves) are checked for one that is d modulo 10^L.
    constexpr size_t MaxDigits = 18; // 10^L and the sums below stay inside 64 bits
    if (digits.empty() || digits.size() > MaxDigits || low > high) return false;
    uint64_t value = 0, modulus = 1;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
        modulus *= 10;
    }
    if (low == 0 && digits == "0") return true;
    const uint64_t smallest = digits.front() == '0' ? modulus : 0;
    for (uint64_t scale = 1;; scale *= 10) {
        const uint64_t top = high / scale;
        if (top == 0) break;
        const uint64_t bottom = std::max(low / scale, smallest);
        if (bottom <= top && bottom + (value + modulus - bottom % modulus) % modulus <= top) return true;
        if (scale > high / 10) break;
    }
    return false;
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
    const bool blocksMaySkip = !blanksOnly_;
    for (size_t done = 0; done < end - first;) {
        const size_t blockSize = std::min(BlockRecords, end - first - done);
        const size_t low = forward ? first + done : end - done - blockSize;
        const size_t high = low + blockSize - 1;
        done += blockSize;
        const RowView lowRow = table.Record(low), highRow = table.Record(high);
        if (blocksMaySkip && size_t(highRow.RowNo() - lowRow.RowNo()) == high - low) {
            const std::string_view lowSpan = lowRow.Span(), highSpan = highRow.Span();
            if (!SpanMayMatch({lowSpan.data(), size_t(highSpan.data() + highSpan.size() - lowSpan.data())}) &&
                !(digitsOnly_ &&
                  NumberRangeHolds(uint64_t(lowRow.RowNo()), uint64_t(highRow.RowNo()), needle_)))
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
    SearchRun run(*this, table, from, direction);
    run.Step(SIZE_MAX);
    return run.Result();
}

SearchRun::SearchRun(const TableSearch& search, const MeasurementTable& table, std::optional<TableCell> from,
                     SearchDirection direction)
    : search_(search), table_(table), direction_(direction) {
    const size_t count = table.RecordCount();
    if (search.needle_.empty() || count == 0) return;
    if (from && (from->record >= count || from->column < 0 || from->column > LastColumn)) from.reset();
    from_ = from;
    if (from) {
        stage_ = Stage::RestOfStartRow;
    } else {
        stage_ = Stage::Wrapped; // one pass over every row, reported as not wrapped
        BeginRange(0, count);
    }
}

void SearchRun::Finish(std::optional<TableCell> cell, bool wrapped) {
    result_ = {cell, cell && wrapped};
    stage_ = Stage::Done;
}

void SearchRun::BeginRange(size_t first, size_t end) {
    first_ = first;
    end_ = end;
}

bool SearchRun::Step(size_t records) {
    const bool forward = direction_ == SearchDirection::Forward;
    const size_t count = table_.RecordCount();
    // The rest of the starting row, the other rows up to the end, then round from the other end
    // back to the starting row's cells up to and including the starting cell.
    while (stage_ != Stage::Done) {
        switch (stage_) {
        case Stage::RestOfStartRow: {
            const TableCell start = *from_;
            const RowView row = table_.Record(start.record);
            if (const auto column = forward ? search_.FindInRow(row, start.column + 1, LastColumn, direction_)
                                            : search_.FindInRow(row, 0, start.column - 1, direction_)) {
                Finish(TableCell{start.record, *column}, false);
                return true;
            }
            stage_ = Stage::Ahead;
            if (forward)
                BeginRange(start.record + 1, count);
            else
                BeginRange(0, start.record);
            break;
        }
        case Stage::Ahead:
        case Stage::Wrapped: {
            if (records == 0) return false;
            const size_t take = std::min(records, end_ - first_);
            const size_t first = forward ? first_ : end_ - take, end = forward ? first_ + take : end_;
            const auto cell = search_.FindInRecords(table_, first, end, direction_);
            records -= take;
            recordsDone_ += take;
            if (forward)
                first_ += take;
            else
                end_ -= take;
            if (cell) {
                Finish(cell, stage_ == Stage::Wrapped && from_);
                return true;
            }
            if (first_ < end_) break;
            if (stage_ == Stage::Wrapped || !from_) {
                stage_ = from_ ? Stage::StartOfStartRow : Stage::Done;
            } else {
                stage_ = Stage::Wrapped;
                if (forward)
                    BeginRange(0, from_->record);
                else
                    BeginRange(from_->record + 1, count);
            }
            break;
        }
        case Stage::StartOfStartRow: {
            const TableCell start = *from_;
            const RowView row = table_.Record(start.record);
            const auto column = forward ? search_.FindInRow(row, 0, start.column, direction_)
                                        : search_.FindInRow(row, start.column, LastColumn, direction_);
            Finish(column ? std::optional(TableCell{start.record, *column}) : std::nullopt, true);
            break;
        }
        case Stage::Done:
            break;
        }
    }
    return true;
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
