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
};

Key KeyOf(RowView row) {
    std::array<std::string_view, MeasurementTable::LastTextField + 1> texts;
    row.Texts(texts, MeasurementTable::FeatNameField);
    const std::hash<std::string_view> hash;
    const std::string_view type = texts[MeasurementTable::TypeField], name = texts[MeasurementTable::FeatNameField];
    return {type, name, hash(type) * 0x9E3779B97F4A7C15ull ^ hash(name)};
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
// that key have taken from it. An open-addressing table of 12 bytes a slot and 4 bytes a row, so
// that a million rows cost some 30 MB beside a table of several hundred.
class ReportComparison::KeyIndex {
  public:
    KeyIndex(const KeyRows& rows, const LoadProgress* progress) : rows_(rows), next_(rows.size()) {
        const size_t capacity = std::bit_ceil(std::max<size_t>(16, rows.size() + rows.size() / 2 + 1));
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        shift_ = unsigned(64 - std::countr_zero(capacity));
        // From the last row back, so that each chain ends up in line order.
        for (size_t i = rows.size(); i-- > 0;) {
            if (i % CancelCheckRows == 0) ThrowIfCancelled(progress);
            const Key key = KeyOf(rows.Row(i));
            Slot& slot = Find(key);
            slot.tag = uint32_t(key.hash);
            next_[i] = slot.first;
            slot.first = slot.untaken = uint32_t(i);
        }
    }

    // The first row of A with the key that no earlier row of B took; NoRow when none is left.
    uint32_t Take(const Key& key) {
        Slot& slot = Find(key);
        const uint32_t row = slot.untaken;
        if (row != NoRow) slot.untaken = next_[row];
        return row;
    }

  private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t first = NoRow; // NoRow: empty
        uint32_t untaken = NoRow;
    };

    // The key's slot, or the empty one where it belongs.
    Slot& Find(const Key& key) {
        const uint32_t tag = uint32_t(key.hash);
        for (size_t i = size_t((key.hash * 0x9E3779B97F4A7C15ull) >> shift_);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.first == NoRow) return slot;
            if (slot.tag == tag) {
                const Key held = KeyOf(rows_.Row(slot.first));
                if (held.type == key.type && held.featName == key.featName) return slot;
            }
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
    for (size_t j = 0; j < keysB.size(); ++j) {
        if (j % CancelCheckRows == 0) ThrowIfCancelled(progress);
        const RowView rowB = keysB.Row(j);
        // Taken also for a row not shown: it is still the one its later namesakes count past.
        const uint32_t i = index.Take(KeyOf(rowB));
        if (!keysB.Shown(j)) continue;
        if (i != NoRow && keysA.Shown(i)) {
            pairedA[i] = true;
            Pair(keysA.Row(i), rowB);
        } else
            differences_.push_back({NoRow, uint32_t(rowB.RowNo() - 1), 0});
    }
    for (size_t i = 0; i < keysA.size(); ++i)
        if (keysA.Shown(i) && !pairedA[i]) onlyInA_.push_back(uint32_t(keysA.Row(i).RowNo() - 1));
}

uint32_t ReportComparison::ChangedFields(RowView a, RowView b) const {
    std::array<std::string_view, MeasurementTable::LastTextField + 1> textsA, textsB;
    a.Texts(textsA, lastField_);
    b.Texts(textsB, lastField_);
    uint32_t changed = 0;
    for (uint32_t fields = rules_.fields; fields; fields &= fields - 1) {
        const int field = std::countr_zero(fields);
        if (!SameCell(textsA[size_t(field)], textsB[size_t(field)], rules_.tolerance)) changed |= uint32_t(1) << field;
    }
    return changed;
}

void ReportComparison::Pair(RowView a, RowView b) {
    ++matchedRows_;
    if (const uint32_t changed = ChangedFields(a, b)) {
        ++changedRows_;
        changedCells_ += size_t(std::popcount(changed));
        differences_.push_back({uint32_t(a.RowNo() - 1), uint32_t(b.RowNo() - 1), changed});
    }
}

} // namespace kiv
