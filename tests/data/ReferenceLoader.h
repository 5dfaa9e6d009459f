#pragma once

// A deliberately plain loader written straight from the file rules: decode the whole text to code
// points, cut lines, split, classify. Slow and obvious, so the fast loader can be checked against it.

#include <array>
#include <string>
#include <vector>

namespace reference {

struct Row {
    int rowNo = 0;
    int recordType = -1;
    std::array<std::string, 27> values; // Windows-1252 bytes, as stored
};

// Throws std::runtime_error where the real loader raises its decoding failure.
std::vector<Row> Load(const std::string& fileBytes);

} // namespace reference
