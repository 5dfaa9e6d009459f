#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

// A record type is the index of a keyword in ElementNames, or -1 for a text that is no keyword.
inline constexpr int32_t NoRecordType = -1;
inline constexpr int32_t TextRecordType = 16;
inline constexpr int32_t MstRecordType = 19;

inline constexpr std::array<std::string_view, 29> ElementNames = {
    "PT",  "BPT", "LN",  "CIR", "SLT", "HEX", "ELL", "UDF", "PLN", "CYL", "SPH", "CON", "ANG", "DIST", "WIN",
    "SEC", "TXT", "VER", "OPR", "MST", "SET", "END", "TOL", "TG",  "RSY", "ALG", "RFT", "RPT", "LTT"};

inline constexpr std::array<std::string_view, 14> FeatureNames = {
    "PT", "BPT", "LN", "CIR", "SLT", "HEX", "ELL", "UDF", "PLN", "CYL", "SPH", "CON", "ANG", "DIST"};

// Classifies the first value of a line. While a text block is open (PendingTextLines > 0) the line
// belongs to it whatever it holds, and the counter counts down; otherwise a single trailing "-C"
// is ignored and the keyword looked up. The caller's text is never changed.
int32_t GetRecordType(std::string_view text, int32_t& PendingTextLines);

// GetRecordType with no text block open: depends on the text alone.
int32_t RecordTypeOf(std::string_view text);

// A table value that may be unassigned; nullopt stands for null.
using FieldValue = std::optional<std::string_view>;

// True for the 14 feature keywords, plain or followed by "-C".
bool IsFeatureType(FieldValue value);

// True for exactly "TG" and "TOL"; the "-C" form does not count.
bool IsToleranceType(FieldValue value);

} // namespace kiv
