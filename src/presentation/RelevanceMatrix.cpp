/*
 * Holds a constant table of which measurement-table columns matter for each record type and
 * answers lookups into it. Each entry is a bitmask that Cols builds from inclusive column ranges.
 * RelevantColumns indexes the table by record type with a bounds check, and IsRelevantColumn first
 * turns a TYPE value into its record type and then tests one bit of that mask.
 */
#include "RelevanceMatrix.h"

#include <initializer_list>
#include <utility>

namespace kiv {
namespace {

// Columns first..last inclusive, as the rows below are written.
constexpr ColumnMask Cols(std::initializer_list<std::pair<int, int>> ranges) {
    ColumnMask mask = 0;
    for (auto [first, last] : ranges)
        for (int c = first; c <= last; ++c)
            mask |= ColumnMask(1) << c;
    return mask;
}

} // namespace

// Entries are indexed by record type, and each trailing comment gives the type's number and
// keyword. No range starts below 2 or ends above 27, so columns 0, 1 and 28 are never marked
// relevant for any type.
const std::array<ColumnMask, 29> RelevanceMatrix = {
    Cols({{3, 8}, {11, 11}, {15, 19}, {21, 22}}),            // 0 PT
    Cols({{3, 19}, {21, 22}}),                               // 1 BPT
    Cols({{3, 8}, {16, 19}, {21, 22}}),                      // 2 LN
    Cols({{3, 8}, {10, 10}, {15, 19}, {21, 27}}),            // 3 CIR
    Cols({{3, 27}}),                                         // 4 SLT
    Cols({{3, 8}, {10, 19}, {21, 27}}),                      // 5 HEX
    Cols({{3, 8}, {10, 19}, {21, 27}}),                      // 6 ELL
    Cols({{3, 8}, {10, 27}}),                                // 7 UDF
    Cols({{3, 8}, {16, 19}, {21, 22}}),                      // 8 PLN
    Cols({{3, 8}, {10, 11}, {15, 19}, {21, 22}}),            // 9 CYL
    Cols({{3, 8}, {10, 10}, {15, 19}, {21, 22}}),            // 10 SPH
    Cols({{3, 11}, {15, 19}, {21, 22}}),                     // 11 CON
    Cols({{3, 10}, {12, 14}, {16, 17}, {19, 19}, {21, 22}}), // 12 ANG
    Cols({{3, 8}, {10, 10}, {16, 19}, {21, 22}}),            // 13 DIST
    Cols({{3, 8}, {10, 10}, {12, 14}}),                      // 14 WIN
    Cols({{3, 14}}),                                         // 15 SEC
    Cols({{3, 14}}),                                         // 16 TXT
    Cols({{2, 5}}),                                          // 17 VER
    Cols({{2, 27}}),                                         // 18 OPR
    Cols({{2, 27}}),                                         // 19 MST
    Cols({{2, 3}}),                                          // 20 SET
    Cols({{3, 3}}),                                          // 21 END
    Cols({{2, 8}}),                                          // 22 TOL
    Cols({{2, 27}}),                                         // 23 TG
    Cols({{2, 27}}),                                         // 24 RSY
    Cols({{2, 27}}),                                         // 25 ALG
    Cols({{2, 27}}),                                         // 26 RFT
    Cols({{2, 7}}),                                          // 27 RPT
    Cols({{2, 27}}),                                         // 28 LTT
};

ColumnMask RelevantColumns(int32_t recordType) {
    // Negative values such as -1, and any value from 29 up, fall outside the array and give an
    // empty mask instead of an out-of-range read.
    return recordType >= 0 && recordType < int32_t(RelevanceMatrix.size())
               ? RelevanceMatrix[size_t(recordType)]
               : 0;
}

bool IsRelevantColumn(FieldValue type, int column) {
    // Checking the column first keeps the shift count from 0 to 28, so the shift is never by a
    // negative count.
    if (!type || column < 0 || column > 28) return false;
    // A record type outside 0..28 reaches RelevantColumns and gets a zero mask, so every column
    // then tests false.
    return (RelevantColumns(RecordTypeOf(*type)) >> column) & 1;
}

} // namespace kiv
