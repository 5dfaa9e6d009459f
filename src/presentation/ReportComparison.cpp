#include "ReportComparison.h"

#include "NumberText.h"
#include "RunTasks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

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

// A row's TYPE and FEATNAME, pointing into its table's text.
struct Key {
    std::string_view type, featName;
    uint64_t hash;
};

// Word at a time: keys are short, and every row of both reports is hashed once.
uint64_t Hash(std::string_view text, uint64_t hash) {
    constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    size_t i = 0;
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        hash = (std::rotl(hash, 23) ^ word) * Multiplier;
    }
    uint64_t tail = text.size(); // the length stays in the bytes the text leaves
    if (i < text.size()) std::memcpy(&tail, text.data() + i, text.size() - i);
    hash = (std::rotl(hash, 23) ^ tail) * Multiplier;
    return hash ^ (hash >> 29);
}

// `texts` is where the row is read.
Key KeyOf(RowView row, std::array<std::string_view, MeasurementTable::LastTextField + 1>& texts) {
    row.Texts(texts, MeasurementTable::FeatNameField);
    const std::string_view type = texts[MeasurementTable::TypeField], name = texts[MeasurementTable::FeatNameField];
    return {type, name, Hash(name, Hash(type, type.size())) & comparison_detail::keyHashBits};
}

// Pairs the rows of A and B with equal keys, the k-th of a key in A with the k-th in B, while both
// reports are read row by row side by side. A row whose key has no row of the other report waiting
// waits itself, in line order behind those of its report with the same key; one that meets a
// waiting row pairs with the first of them. So only the rows of one report not yet met stand in
// the table: for two runs of one program, as far as their lines have drifted apart (a few hundred
// rows), which stays in the cache; reports in another order fill it, and it grows.
// Keys are told apart by their hash alone unless `exact`: the pairs are checked afterwards, and
// a pair of two keys of one hash (not seen yet) makes the pairing run again, exact.
class KeyPairing {
  public:
    explicit KeyPairing(bool exact) : exact_(exact) { slots_.resize(1024); }

    // The row of the other report that row `row` of report `side` (0 A, 1 B) pairs with, or
    // ReportComparison::NoRow when it waits.
    uint32_t Meet(int side, uint32_t row, const Key& key) {
        const size_t i = Find(key);
        Slot& slot = slots_[i];
        if (slot.head == NoRow) {
            const uint32_t node = NewNode(row);
            slot = {key, node, node, side};
            if (++count_ * 2 > slots_.size()) Grow();
            return NoRow;
        }
        if (slot.side == side) {
            const uint32_t node = NewNode(row);
            nodes_[slot.tail].next = node;
            slot.tail = node;
            return NoRow;
        }
        const uint32_t node = slot.head, partner = nodes_[node].row;
        slot.head = nodes_[node].next;
        nodes_[node].next = free_;
        free_ = node;
        if (slot.head == NoRow) Remove(i);
        return partner;
    }

    // Whether rows of the key wait: else two rows of it, one of each report, simply pair.
    bool Waiting(const Key& key) const { return slots_[Find(key)].head != NoRow; }
    bool SameKey(const Key& a, const Key& b) const {
        return a.hash == b.hash && (!exact_ || (a.featName == b.featName && a.type == b.type));
    }

  private:
    static constexpr uint32_t NoRow = ReportComparison::NoRow;
    struct Slot {
        Key key{};                           // as the first of its rows read it
        uint32_t head = NoRow, tail = NoRow; // the waiting rows' first and last node; NoRow: empty
        int side = 0;
    };
    struct Node {
        uint32_t row, next;
    };
    size_t Mask() const { return slots_.size() - 1; }
    size_t Home(uint64_t hash) const { return size_t(hash >> 20) & Mask(); }

    uint32_t NewNode(uint32_t row) {
        if (free_ == NoRow) {
            nodes_.push_back({row, NoRow});
            return uint32_t(nodes_.size() - 1);
        }
        const uint32_t node = free_;
        free_ = nodes_[node].next;
        nodes_[node] = {row, NoRow};
        return node;
    }

    // The key's slot, or the empty one where it belongs.
    size_t Find(const Key& key) const {
        for (size_t i = Home(key.hash);; i = (i + 1) & Mask()) {
            const Slot& slot = slots_[i];
            if (slot.head == NoRow) return i;
            if (SameKey(slot.key, key)) return i;
        }
    }

    // Empties slot i and moves the slots behind it that belong further forward, so that no
    // search stops early.
    void Remove(size_t i) {
        for (size_t j = (i + 1) & Mask(); slots_[j].head != NoRow; j = (j + 1) & Mask())
            if (((j - Home(slots_[j].key.hash)) & Mask()) >= ((j - i) & Mask())) {
                slots_[i] = slots_[j];
                i = j;
            }
        slots_[i] = Slot{};
        --count_;
    }

    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.head != NoRow) {
                size_t i = Home(slot.key.hash);
                while (slots_[i].head != NoRow)
                    i = (i + 1) & Mask();
                slots_[i] = slot;
            }
    }

    bool exact_;
    std::vector<Slot> slots_;
    size_t count_ = 0;
    std::vector<Node> nodes_; // the waiting rows, and the nodes free again from free_ on
    uint32_t free_ = NoRow;
};

using RowTexts = std::array<std::array<std::string_view, MeasurementTable::LastTextField + 1>, 2>;

// Whether two paired rows have the same TYPE and FEATNAME, and their changed columns; `texts` is
// where they are read.
bool ComparePair(RowView a, RowView b, const ComparisonRules& rules, int lastField, RowTexts& texts,
                 uint32_t& changed) {
    changed = 0;
    // Most rows of two runs of one program are the same line: their values are the same, unless
    // only one of them is in a text block, where an empty TYPE reads as two blanks.
    if (a.Span() == b.Span() && a.InTextBlock() == b.InTextBlock()) return true;
    const int last = std::max<int>(lastField, MeasurementTable::FeatNameField);
    a.Texts(texts[0], last);
    b.Texts(texts[1], last);
    for (uint32_t fields = rules.fields; fields; fields &= fields - 1) {
        const auto field = size_t(std::countr_zero(fields));
        if (!SameCell(texts[0][field], texts[1][field], rules.tolerance)) changed |= uint32_t(1) << field;
    }
    return texts[0][MeasurementTable::TypeField] == texts[1][MeasurementTable::TypeField] &&
           texts[0][MeasurementTable::FeatNameField] == texts[1][MeasurementTable::FeatNameField];
}

} // namespace

bool SameCell(std::string_view a, std::string_view b, double tolerance) {
    if (a == b) return true;
    const std::optional<double> x = NumberText(a);
    if (!x) return false;
    const std::optional<double> y = NumberText(b);
    return y && WithinTolerance(*x, *y, tolerance);
}

std::string SignedDifference(std::string_view a, std::string_view b) {
    const std::optional<double> x = NumberText(a), y = NumberText(b);
    if (!x || !y) return {};
    // Decimals as written; a text with an exponent says nothing of them.
    const auto decimals = [](std::string_view text) {
        if (text.find_first_of("eE") != std::string_view::npos) return -1;
        const size_t point = text.find('.');
        if (point == std::string_view::npos) return 0;
        const size_t end = text.find_last_not_of(' ');
        return int(end - point);
    };
    const int da = decimals(a), db = decimals(b);
    char text[64];
    if (da < 0 || db < 0)
        std::snprintf(text, sizeof text, "%+.6g", *y - *x);
    else
        std::snprintf(text, sizeof text, "%+.*f", std::min(std::max(da, db), 15), *y - *x);
    return text;
}

ReportComparison::ReportComparison(const MeasurementTable& a, const MeasurementTable& b, const ComparisonRules& rules,
                                   const LoadProgress* progress, unsigned threads) {
    ComparisonRules used = rules;
    used.fields &= ComparisonRules::AllTextFields;
    if (!(used.tolerance >= 0)) used.tolerance = 0;
    const int lastField = used.fields ? 31 - std::countl_zero(used.fields) : 0;
    const unsigned threadCount = threads ? threads : MachineTaskThreads();
    std::atomic<bool> stop{false};
    RowTexts texts;

    const uint32_t headerA = ShownHeaderRows(a), headerB = ShownHeaderRows(b);
    for (uint32_t row = 0; row < HeaderRows; ++row)
        if ((headerA >> row & 1) && !(headerB >> row & 1)) onlyInA_.push_back(row);
    for (uint32_t row = 0; row < HeaderRows; ++row)
        if (headerB >> row & 1) {
            if (headerA >> row & 1) {
                ++matchedRows_;
                uint32_t changed = 0;
                ComparePair(a.Row(row), b.Row(row), used, lastField, texts, changed);
                if (changed) {
                    differences_.push_back({row, row, changed});
                    ++changedRows_;
                    changedCells_ += size_t(std::popcount(changed));
                }
            } else
                differences_.push_back({NoRow, row, 0});
        }

    const KeyRows keysA(a), keysB(b);
    constexpr size_t BlockRows = size_t(1) << 16;
    const auto blocksOf = [&](size_t rows) { return (rows + BlockRows - 1) / BlockRows; };
    // For every pair, shown or not; each row's is written when pairing reaches it (NoRow while it
    // waits), so the memory needs no clearing first.
    const auto partnerOfB = std::make_unique_for_overwrite<uint32_t[]>(keysB.size());
    std::vector<bool> pairedA(keysA.size()); // only pairs of shown rows
    for (bool exact = false;; exact = true) {
        std::fill(pairedA.begin(), pairedA.end(), false);
        // Rows first .. end - 1 of both reports, side by side.
        const auto pairAll = [&](KeyPairing& pairing, size_t first, size_t end, auto&& keyAt) {
            const auto pair = [&](size_t i, size_t j) {
                partnerOfB[j] = uint32_t(i);
                if (keysA.Shown(i) && keysB.Shown(j)) pairedA[i] = true;
            };
            const auto meetB = [&](size_t j, const Key& key) {
                if (const uint32_t i = pairing.Meet(1, uint32_t(j), key); i != NoRow)
                    pair(i, j);
                else
                    partnerOfB[j] = NoRow;
            };
            for (size_t k = first; k < end; ++k) {
                if (k % CancelCheckRows == 0) ThrowIfCancelled(progress);
                if (k < keysA.size() && k < keysB.size()) {
                    // Mostly the rows side by side are the same feature.
                    const Key keyA = keyAt(0, k), keyB = keyAt(1, k);
                    if (pairing.SameKey(keyA, keyB) && !pairing.Waiting(keyA)) {
                        pair(k, k);
                        continue;
                    }
                    if (const uint32_t j = pairing.Meet(0, uint32_t(k), keyA); j != NoRow) pair(k, j);
                    meetB(k, keyB);
                } else if (k < keysA.size()) {
                    if (const uint32_t j = pairing.Meet(0, uint32_t(k), keyAt(0, k)); j != NoRow) pair(k, j);
                } else
                    meetB(k, keyAt(1, k));
            }
        };
        if (!exact) {
            // The keys' hashes on the threads, a stretch of both reports at a time into one buffer
            // (fresh memory costs more than the hashing), then paired by their hashes alone.
            constexpr size_t Part = size_t(1) << 14;
            const size_t stretch = std::min(size_t(1) << 18, (std::max(keysA.size(), keysB.size()) + Part - 1) / Part * Part);
            const auto hashes = std::make_unique_for_overwrite<uint64_t[]>(2 * stretch);
            KeyPairing pairing(false);
            for (size_t first = 0; first < std::max(keysA.size(), keysB.size()); first += stretch) {
                RunTasks(2 * stretch / Part, threadCount, stop, [&](size_t task) {
                    ThrowIfCancelled(progress);
                    const int side = task < stretch / Part ? 0 : 1;
                    const KeyRows& keys = side == 0 ? keysA : keysB;
                    const size_t from = first + (task % (stretch / Part)) * Part;
                    RowTexts partTexts;
                    for (size_t k = from; k < std::min(keys.size(), from + Part); ++k)
                        hashes[size_t(side) * stretch + k - first] = KeyOf(keys.Row(k), partTexts[0]).hash;
                });
                pairAll(pairing, first, std::min(std::max(keysA.size(), keysB.size()), first + stretch),
                        [&](int side, size_t k) { return Key{{}, {}, hashes[size_t(side) * stretch + k - first]}; });
            }
        } else {
            KeyPairing pairing(true);
            pairAll(pairing, 0, std::max(keysA.size(), keysB.size()),
                    [&](int side, size_t k) { return KeyOf(side == 0 ? keysA.Row(k) : keysB.Row(k), texts[0]); });
        }

        // The pairs' cells, a block of B's rows per task; and that each pair's keys are equal.
        struct Block {
            std::vector<RowDifference> differences;
            size_t matched = 0, changedRows = 0, changedCells = 0;
        };
        std::vector<Block> blocks(blocksOf(keysB.size()));
        std::atomic<bool> hashOnlyPair{false};
        RunTasks(blocks.size(), threadCount, stop, [&](size_t task) {
            ThrowIfCancelled(progress);
            Block& block = blocks[task];
            RowTexts blockTexts;
            for (size_t j = task * BlockRows; j < std::min(keysB.size(), (task + 1) * BlockRows); ++j) {
                const bool shownB = keysB.Shown(j);
                const uint32_t i = partnerOfB[j];
                if (i == NoRow) {
                    if (shownB) block.differences.push_back({NoRow, uint32_t(keysB.Row(j).RowNo() - 1), 0});
                    continue;
                }
                const RowView rowA = keysA.Row(i), rowB = keysB.Row(j);
                uint32_t changed = 0;
                if (!ComparePair(rowA, rowB, used, lastField, blockTexts, changed)) {
                    hashOnlyPair = true;
                    return;
                }
                if (!shownB || !keysA.Shown(i)) {
                    // A pair of which one row is not shown still counts for the occurrences after it.
                    if (shownB) block.differences.push_back({NoRow, uint32_t(rowB.RowNo() - 1), 0});
                    continue;
                }
                ++block.matched;
                if (changed) {
                    block.differences.push_back({uint32_t(rowA.RowNo() - 1), uint32_t(rowB.RowNo() - 1), changed});
                    ++block.changedRows;
                    block.changedCells += size_t(std::popcount(changed));
                }
            }
        });
        if (hashOnlyPair && !exact) continue; // nothing of this round is kept
        for (Block& block : blocks) {
            differences_.insert(differences_.end(), block.differences.begin(), block.differences.end());
            matchedRows_ += block.matched;
            changedRows_ += block.changedRows;
            changedCells_ += block.changedCells;
        }
        break;
    }
    for (size_t i = 0; i < keysA.size(); ++i)
        if (keysA.Shown(i) && !pairedA[i]) onlyInA_.push_back(uint32_t(keysA.Row(i).RowNo() - 1));
}

} // namespace kiv
