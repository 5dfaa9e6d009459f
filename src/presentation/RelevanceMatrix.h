#pragma once

#include "ElementTypes.h"

#include <array>
#include <cstdint>

namespace kiv {

// Which columns of the measurement table carry meaning for which element type: one mask per record
// type (0..28), bit n standing for column index n (0 ROWNO .. 28 RECORDTYPE). Constant.
using ColumnMask = uint32_t;
extern const std::array<ColumnMask, 29> RelevanceMatrix;

// The mask of a record type; 0 for -1 or any other value outside 0..28.
ColumnMask RelevantColumns(int32_t recordType);

// True when the column carries meaning for the element type named by the TYPE value. The keyword is
// looked up as RecordTypeOf does (a trailing "-C" ignored, exact case); null, an unknown keyword and
// a column outside 0..28 give false.
bool IsRelevantColumn(FieldValue type, int column);

} // namespace kiv
