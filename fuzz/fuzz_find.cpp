// Find against a plain scan of every shown cell: random tables (text blocks, a filter that leaves
// gaps in the line numbers, several blocks of rows), random needles (digits, letters of both
// cases, blanks), both directions, with and without match case, from any cell; run in one go and
// in small steps. Also the line-number test by arithmetic against writing the numbers out.
#include "TableSearch.h"
#include "Windows1252.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using kiv::MeasurementTable;

// Digits fill 16 of the 33 picked bytes (sizeof minus one drops the terminating NUL), so most
// needles carry digits and reach the line-number test below.
constexpr char Alphabet[] = "0123456789012345aAbBzZ .-,\xC4\xE4\x8A\x9A\xDF\xFF\x9F";

// Folds case one byte at a time in the same single-byte encoding the needle is converted from
// below, so the plain scan can compare folded bytes directly.
unsigned char Folded(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 0x20);
    if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<unsigned char>(b + 0x10);
    if (b == 0x9F) return 0xFF;
    return b;
}

std::string Fold(std::string_view text, bool matchCase) {
    std::string out(text);
    if (!matchCase)
        for (char& c : out)
            c = static_cast<char>(Folded(c));
    return out;
}

// The row-number column shows the row's number in decimal; every other column shows its stored
// text.
std::string ShownValue(const kiv::RowView& row, int column) {
    if (column != MeasurementTable::RowNoField) return std::string(row.Text(column));
    return std::to_string(row.RowNo());
}

std::string MakeReport(std::mt19937_64& rng, size_t lines) {
    const auto pick = [&](size_t n) { return size_t(rng() % n); };
    static const char* const types[] = {"PT", "CIR", "PLN", "TOL", "VER", "OPR", "", "TXT"};
    std::string text;
    for (size_t line = 0; line < lines; ++line) {
        const char* type = types[pick(std::size(types))];
        text += type;
        const size_t values = pick(12);
        for (size_t v = 0; v < values; ++v) {
            text += ',';
            // A quarter of values are empty; the rest hold 1 to 6 alphabet bytes.
            const size_t length = pick(4) == 0 ? 0 : 1 + pick(6);
            for (size_t k = 0; k < length; ++k)
                text += Alphabet[pick(sizeof Alphabet - 1)];
        }
        // TXT lines end with eight more empty fields and a number from 0 to 3.
        if (std::string_view(type) == "TXT") text += ",,,,,,,," + std::to_string(pick(4));
        text += '\n';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t flags = data[0];
    const bool matchCase = flags & 1;
    const auto direction = flags & 2 ? kiv::SearchDirection::Backward : kiv::SearchDirection::Forward;
    const size_t needleLength = 1 + data[1] % 6;
    // Keeps at least one byte after the needle, so rest[0] below can be read.
    if (size < 2 + needleLength + 1) return 0;
    std::string needle;
    for (size_t k = 0; k < needleLength; ++k)
        needle += Alphabet[data[2 + k] % (sizeof Alphabet - 1)];
    const uint8_t* rest = data + 2 + needleLength;
    const size_t restSize = size - 2 - needleLength;

    // FNV-1a over the remaining bytes, so the same input always builds the same table and start
    // cell.
    uint64_t seed = 1469598103934665603ULL;
    for (size_t k = 0; k < restSize; ++k)
        seed = (seed ^ rest[k]) * 1099511628211ULL;
    std::mt19937_64 rng(seed);
    // For example, rest[0] = 10 and rest[1] = 5 give 75 % 1400 + 1 = 76 lines.
    const size_t lines = 1 + (rest[0] * 7 + (restSize > 1 ? rest[1] : 0)) % 1400;
    MeasurementTable table;
    table.LoadFromBytes(kiv::ByteBuffer(MakeReport(rng, lines)));
    // The empty filter appears twice, so no filter is picked two times in five.
    static const char* const filters[] = {"", "", "PT", "CIR", "T"};
    table.SetFilter(filters[(flags >> 2) % std::size(filters)]);

    std::string utf8;
    kiv::AppendWindows1252AsUtf8(utf8, needle);
    const kiv::TableSearch search(utf8, matchCase);

    const size_t records = table.RecordCount();
    constexpr int Columns = MeasurementTable::LastTextField + 1;
    const size_t cells = records * Columns;
    std::optional<kiv::TableCell> from;
    // With bit 0x20 set there is no starting cell and the search covers the table from one end.
    if (records > 0 && (flags & 0x20) == 0)
        from = kiv::TableCell{size_t(rng() % records), int(rng() % Columns)};

    // The plain scan: every cell in order from the starting cell, round to it.
    const std::string foldedNeedle = Fold(needle, matchCase);
    kiv::SearchResult expected;
    const bool forward = direction == kiv::SearchDirection::Forward;
    for (size_t k = 0; k < cells; ++k) {
        size_t index = 0;
        bool wrapped = false;
        if (from) {
            const size_t start = from->record * Columns + size_t(from->column);
            // With 10 cells starting at 3, forward visits 4 first and 3 last; reaching 0 at k = 6
            // counts as wrapped because 0 <= 3.
            index = forward ? (start + 1 + k) % cells : (start + cells - 1 - k) % cells;
            wrapped = forward ? index <= start : index >= start;
        } else {
            index = forward ? k : cells - 1 - k;
        }
        const kiv::TableCell cell{index / Columns, int(index % Columns)};
        if (Fold(ShownValue(table.Record(cell.record), cell.column), matchCase).find(foldedNeedle) !=
            std::string::npos) {
            // When no cell matches, expected stays default-constructed, and both Find and the
            // stepped run must return that same result.
            expected = {cell, wrapped};
            break;
        }
    }

    const kiv::SearchResult found = search.Find(table, from, direction);
    if (found.cell != expected.cell || found.wrapped != expected.wrapped) std::abort();

    kiv::SearchRun run(search, table, from, direction);
    // Step sizes of 1 to 300 move where each step stops; the count bound aborts a run that never
    // finishes.
    const size_t step = 1 + rng() % 300;
    size_t steps = 0;
    while (!run.Step(step))
        if (++steps > records + 2) std::abort();
    if (run.Result().cell != expected.cell || run.Result().wrapped != expected.wrapped) std::abort();

    // Line numbers by arithmetic against writing them out.
    std::string digits;
    for (char c : needle)
        if (c >= '0' && c <= '9') digits += c;
    if (!digits.empty()) {
        // Checks by brute force whether any number from low to high contains the needle's digits,
        // then compares that with the arithmetic test.
        const uint64_t low = rng() % (rng() % 2 ? 200000 : 1200), high = low + rng() % 600;
        bool holds = false;
        for (uint64_t n = low; n <= high && !holds; ++n)
            holds = std::to_string(n).find(digits) != std::string::npos;
        if (kiv::TableSearch::NumberRangeHolds(low, high, digits) != holds) std::abort();
    }
    return 0;
}
