/*
 * Splits a delimited line into trimmed views and parses integers in decimal or hexadecimal. Every
 * result of SplitLine views into the caller's line, so that line must outlive the values.
 */
#include "SplitLine.h"

namespace kiv {

void SplitLine(std::string_view line, char separator, DynStringArray& values, size_t maxValues) {
    values.clear();
    while (values.size() < maxValues) {
        const size_t at = line.find(separator);
        if (at == std::string_view::npos) {
            // Once no separator is left, the trimmed remainder is kept only when non-empty, so a
            // trailing separator adds no value.
            if (const auto rest = Trim(line); !rest.empty()) values.push_back(rest);
            return;
        }
        values.push_back(Trim(line.substr(0, at)));
        line.remove_prefix(at + 1);
    }
}

namespace {

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
    size_t pos = 0;
    bool negative = false;
    // The sign comes before any hex prefix, so "-$10" gives -16.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    bool hex = false;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", gives defaultValue.
    if (pos == text.size()) return defaultValue;
    // Hexadecimal takes any 32-bit pattern ($FFFFFFFF is -1); decimal must fit a signed 32-bit value.
    const uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos], hex);
        if (digit < 0) return defaultValue;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checking after every digit keeps value below 16 × 2^32, so it never overflows 64 bits.
        if (value > limit) return defaultValue;
    }
    const auto bits = static_cast<uint32_t>(value);
    // Negating in unsigned makes "-2147483648" give bits 0x80000000, the signed minimum.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

} // namespace kiv
