// Conditions of any text over random tables (header lines, text blocks, numbers written several
// ways, texts, empty cells): reading one either refuses with a message naming its place or gives a
// program that, on every row, is the opposite of its negation, gives the same rows in blocks on
// several threads as row by row, and whose rows sort into an order of the same rows with the first
// nine lines on top.
#include "Condition.h"
#include "RowOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace {

using kiv::MeasurementTable;

std::string MakeReport(std::mt19937_64& rng, size_t lines) {
    const auto pick = [&](size_t n) { return size_t(rng() % n); };
    static const char* const types[] = {"PT", "CIR", "TG", "", "TXT", "tg", "PT-C"};
    static const char* const values[] = {"0", "52", "52.000", "-0.5", "1e-3", "-9999999999", "abc", "B1", "B*",
                                         "", "\xC4", "1e999", ".5", "-", "0.0671", "x\"y"};
    std::string text;
    for (size_t line = 0; line < lines; ++line) {
        const std::string_view type = types[pick(std::size(types))];
        text += type;
        const size_t count = pick(12);
        for (size_t v = 0; v < count; ++v) {
            text += ',';
            text += values[pick(std::size(values))];
        }
        if (type == "TXT") text += ",,,,,,,," + std::to_string(pick(4));
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<kiv::Condition> condition;
    try {
        condition.emplace(text);
    } catch (const kiv::ConditionError& e) {
        const std::string_view message = e.what();
        if (message != "Leere Bedingung" && message.find(" an Stelle ") == std::string_view::npos) std::abort();
        return 0;
    }
    // A condition that reads reads inside parentheses and negated too.
    const kiv::Condition negated("not (" + text + "\n)");

    uint64_t seed = 1469598103934665603ULL;
    for (size_t k = 0; k < size; ++k)
        seed = (seed ^ data[k]) * 1099511628211ULL;
    std::mt19937_64 rng(seed);
    MeasurementTable table;
    table.LoadFromBytes(kiv::ByteBuffer(MakeReport(rng, 1 + rng() % 300)));
    if (flags & 1) table.SetFilter("PT*");

    std::vector<uint32_t> expected;
    for (size_t r = 0; r < table.RecordCount(); ++r) {
        const kiv::RowView row = table.Record(r);
        const bool holds = condition->Holds(row);
        if (holds == negated.Holds(row)) std::abort();
        if (holds) expected.push_back(uint32_t(row.RowNo() - 1));
    }
    if (condition->MatchingRows(table, 1 + (flags >> 1) % 3) != expected) std::abort();

    table.ShowOnly(expected);
    const int column = (flags >> 3) % (MeasurementTable::LastTextField + 1);
    const auto direction = flags & 4 ? kiv::SortDirection::Descending : kiv::SortDirection::Ascending;
    std::vector<uint32_t> sorted = kiv::SortedRows(table, column, direction, 2);
    for (size_t i = 0; i < sorted.size() && expected[i] < kiv::HeaderRowLimit - 1; ++i)
        if (sorted[i] != expected[i]) std::abort();
    std::sort(sorted.begin(), sorted.end());
    if (sorted != expected) std::abort();
    return 0;
}
