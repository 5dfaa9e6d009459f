#include "ReportComparison.h"

#include "NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>

namespace kiv {
namespace {

constexpr size_t HeaderRows = HeaderRowLimit - 1;
constexpr size_t CancelCheckRows = size_t(1) << 16;

bool WithinTolerance(double a, double b, double tolerance) {
    const double apart = std::abs(a - b);
    if (apart <= tolerance) return true;
    if (tolerance <= 0) return false;
    // Texts like 52.0008 and 52.0018 lie exactly 0.001 apart, but as doubles a few units in the
    // last place more: a difference the size of the tolerance counts as within it.
    const double scale = std::max({std::abs(a), std::abs(b), tolerance});
    return apart - tolerance <= 4 * DBL_EPSILON * scale;
}

// Bit r for each of the first nine lines (row r) the table shows.
uint32_t ShownHeaderRows(const MeasurementTable& table) {
    uint32_t rows = 0;
    for (size_t i = 0; i < table.RecordCount(); ++i) {
        const auto row = uint32_t(table.Record(i).RowNo() - 1);
        if (row >= HeaderRows) break;
        rows |= uint32_t(1) << row;
    }
    return rows;
}

// The rows from line 10 on that a report's keys count over. Under the type filter alone these are
// the shown rows: the filter shows every row of a TYPE or none, so each shown row counts the same
// as among all. A condition picks rows by other values, so then all rows count and only the shown
// ones take part.
class KeyRows {
  public:
    explicit KeyRows(const MeasurementTable& table) : table_(table), all_(table.Narrowed()) {
        if (all_) {
            first_ = std::min(HeaderRows, table.TotalRowCount());
            count_ = table.TotalRowCount() - first_;
            shown_.resize(count_);
            for (size_t i = 0; i < table.RecordCount(); ++i)
                if (const size_t row = size_t(table.Record(i).RowNo() - 1); row >= first_)
                    shown_[row - first_] = true;
        } else {
            while (first_ < table.RecordCount() && size_t(table.Record(first_).RowNo() - 1) < HeaderRows)
                ++first_;
            count_ = table.RecordCount() - first_;
        }
    }
    size_t size() const { return count_; }
    RowView Row(size_t i) const { return all_ ? table_.Row(first_ + i) : table_.Record(first_ + i); }
    bool Shown(size_t i) const { return !all_ || shown_[i]; }

  private:
    const MeasurementTable& table_;
    bool all_;
    size_t first_ = 0, count_ = 0;
    std::vector<bool> shown_;
};

struct Key {
    std::string_view type, featName;
    uint64_t hash;
    // The row's whole line: rows of equal lines have equal values, so the key too, unless only
    // one of them is in a text block (where an empty TYPE reads as two blanks).
    std::string_view line;
    bool inTextBlock;
};

Key KeyOf(RowView row) {
    const std::hash<std::string_view> hash;
    const std::string_view type = row.Text(MeasurementTable::TypeField), name = row.Text(MeasurementTable::FeatNameField);
    return {type, name, hash(type) * 0x9E3779B97F4A7C15ull ^ hash(name), row.Span(), row.InTextBlock()};
}

bool SameKey(RowView row, const Key& key) {
    if (row.Span() == key.line && row.InTextBlock() == key.inTextBlock) return true;
    return row.Text(MeasurementTable::TypeField) == key.type && row.Text(MeasurementTable::FeatNameField) == key.featName;
}

} // namespace

bool SameCell(std::string_view a, std::string_view b, double tolerance) {
    if (a == b) return true;
    const std::optional<double> x = NumberText(a);
    if (!x) return false;
    const std::optional<double> y = NumberText(b);
    return y && WithinTolerance(*x, *y, tolerance);
}

// A's rows from line 10 by key: per key, its rows in line order as a chain, and how far B's rows of
// that key have taken from it. An open-addressing table of 8 bytes a slot and 4 bytes a row, so
// that a million rows cost some 20 MB beside a table of a hundred.
class ReportComparison::KeyIndex {
  public:
    KeyIndex(const KeyRows& rows, const LoadProgress* progress) : rows_(rows), next_(rows.size()) {
        const size_t capacity = std::bit_ceil(std::max<size_t>(16, rows.size() + rows.size() / 2 + 1));
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = unsigned(64 - std::countr_zero(capacity));
        // From the last row back, so that each chain ends up in line order.
        const size_t count = rows.size();
        EachKey(count, [&](size_t k) { return rows.Row(count - 1 - k); }, progress, [&](size_t k, const Key& key) {
            const size_t i = count - 1 - k;
            Slot& slot = Find(key);
            next_[i] = slot.row;
            slot = {Tag(key.hash), uint32_t(i)};
        });
    }

    // Calls use(k, key) for the keys of row(0) .. row(count - 1) in turn, with the slots of the
    // next few keys already on their way into the cache: the slots lie anywhere in a table far
    // larger than the cache, so waiting for each in turn would take most of the time.
    template <typename RowAt, typename Use>
    void EachKey(size_t count, RowAt&& row, const LoadProgress* progress, Use&& use) {
        constexpr size_t Ahead = 32;
        std::array<Key, Ahead> keys;
        const auto fetch = [&](size_t k) {
            keys[k % Ahead] = KeyOf(row(k));
            __builtin_prefetch(&slots_[Home(keys[k % Ahead].hash)]);
        };
        for (size_t k = 0; k < std::min(count, Ahead); ++k)
            fetch(k);
        for (size_t k = 0; k < count; ++k) {
            if (k % CancelCheckRows == 0) ThrowIfCancelled(progress);
            const Key key = keys[k % Ahead];
            if (k + Ahead < count) fetch(k + Ahead);
            use(k, key);
        }
    }

    // The first row of A with the key that no earlier row of B took; NoRow when none is left.
    uint32_t Take(const Key& key) {
        Slot& slot = Find(key);
        if (slot.row == NoRow || slot.tag & Exhausted) return NoRow;
        const uint32_t row = slot.row;
        if (next_[row] == NoRow)
            slot.tag |= Exhausted; // the row stays, to tell the key from others
        else
            slot.row = next_[row];
        return row;
    }

  private:
    static constexpr uint32_t Exhausted = 1;
    struct Slot {
        uint32_t tag = 0; // bits of the key's hash; the lowest: every row taken
        uint32_t row = NoRow; // the first untaken row of the key, or its last; NoRow: empty
    };
    static uint32_t Tag(uint64_t hash) { return uint32_t(hash) & ~Exhausted; }
    size_t Home(uint64_t hash) const { return size_t((hash * 0x9E3779B97F4A7C15ull) >> shift_); }

    // The key's slot, or the empty one where it belongs.
    Slot& Find(const Key& key) {
        const uint32_t tag = Tag(key.hash);
        for (size_t i = Home(key.hash);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.row == NoRow) return slot;
            if ((slot.tag & ~Exhausted) == tag && SameKey(rows_.Row(slot.row), key)) return slot;
        }
    }

    const KeyRows& rows_;
    std::vector<uint32_t> next_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 0;
};

ReportComparison::ReportComparison(const MeasurementTable& a, const MeasurementTable& b, const ComparisonRules& rules,
                                   const LoadProgress* progress)
    : rules_(rules) {
    rules_.fields &= ComparisonRules::AllTextFields;
    if (!(rules_.tolerance >= 0)) rules_.tolerance = 0;
    lastField_ = rules_.fields ? 31 - std::countl_zero(rules_.fields) : 0;

    const uint32_t headerA = ShownHeaderRows(a), headerB = ShownHeaderRows(b);
    for (uint32_t row = 0; row < HeaderRows; ++row)
        if ((headerA >> row & 1) && !(headerB >> row & 1)) onlyInA_.push_back(row);
    for (uint32_t row = 0; row < HeaderRows; ++row)
        if (headerB >> row & 1) {
            if (headerA >> row & 1)
                Pair(a.Row(row), b.Row(row));
            else
                differences_.push_back({NoRow, row, 0});
        }

    const KeyRows keysA(a), keysB(b);
    KeyIndex index(keysA, progress);
    std::vector<bool> pairedA(keysA.size());
    index.EachKey(keysB.size(), [&](size_t j) { return keysB.Row(j); }, progress, [&](size_t j, const Key& key) {
        // Taken also for a row not shown: it is still the one its later namesakes count past.
        const uint32_t i = index.Take(key);
        if (!keysB.Shown(j)) return;
        const RowView rowB = keysB.Row(j);
        if (i != NoRow && keysA.Shown(i)) {
            pairedA[i] = true;
            Pair(keysA.Row(i), rowB);
        } else
            differences_.push_back({NoRow, uint32_t(rowB.RowNo() - 1), 0});
    });
    for (size_t i = 0; i < keysA.size(); ++i)
        if (keysA.Shown(i) && !pairedA[i]) onlyInA_.push_back(uint32_t(keysA.Row(i).RowNo() - 1));
}

uint32_t ReportComparison::ChangedFields(RowView a, RowView b) {
    a.Texts(textsA_, lastField_);
    b.Texts(textsB_, lastField_);
    uint32_t changed = 0;
    for (uint32_t fields = rules_.fields; fields; fields &= fields - 1) {
        const int field = std::countr_zero(fields);
        if (!SameCell(textsA_[size_t(field)], textsB_[size_t(field)], rules_.tolerance)) changed |= uint32_t(1) << field;
    }
    return changed;
}

void ReportComparison::Pair(RowView a, RowView b) {
    ++matchedRows_;
    // Most rows of two runs of one program are the same line: their values are the same (TYPE
    // too, which is part of the key, whether the line is in a text block or not).
    if (a.Span() == b.Span()) return;
    if (const uint32_t changed = ChangedFields(a, b)) {
        ++changedRows_;
        changedCells_ += size_t(std::popcount(changed));
        differences_.push_back({uint32_t(a.RowNo() - 1), uint32_t(b.RowNo() - 1), changed});
    }
}

} // namespace kiv
