#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kiv {

// The trimmed values of one split line, viewing into the line.
using DynStringArray = std::vector<std::string_view>;

// Every character from U+0000 to U+0020 counts as blank at a value's ends.
constexpr bool IsTrimmedChar(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
constexpr std::string_view Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsTrimmedChar(text[begin]))
        ++begin;
    while (end > begin && IsTrimmedChar(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Replaces values with the trimmed values of line. Every value standing before a separator is
// kept, even when empty; an empty remainder after the last separator is not. At most maxValues
// values are taken, so a loader that stores only the first ones need not split the rest.
void SplitLine(std::string_view line, char separator, DynStringArray& values, size_t maxValues = SIZE_MAX);

// The platform's StrToIntDef: an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X"; anything else, or a value outside 32 bits, gives defaultValue.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

} // namespace kiv
