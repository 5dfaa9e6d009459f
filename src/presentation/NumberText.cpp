#include "NumberText.h"

#include <array>
#include <charconv>
#include <string>

namespace kiv {
namespace {

constexpr double NoNumber = -9999999999.0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<double> StrToFloat(std::string_view text) {
    size_t pos = 0;
    const auto skipSpaces = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    const auto skipDigits = [&] {
        const size_t start = pos;
        while (pos < text.size() && IsDigit(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };

    skipSpaces();
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::string_view intDigits = skipDigits();
    bool point = false;
    std::string_view fracDigits;
    if (pos < text.size() && text[pos] == '.') {
        point = true;
        ++pos;
        fracDigits = skipDigits();
    }
    if (intDigits.empty() && !point) return std::nullopt;
    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            negativeExponent = text[pos++] == '-';
        // Saturate: a mantissa of at most 100 digits cannot bring an exponent this large back.
        for (char c : skipDigits())
            exponent = exponent < 100000 ? exponent * 10 + (c - '0') : exponent;
        if (negativeExponent) exponent = -exponent;
    }
    skipSpaces();
    if (pos != text.size()) return std::nullopt;

    // Hand the validated literal to from_chars, which rounds exactly and knows no locale.
    // Values of the table are at most 100 bytes, so the stack buffer serves every painted cell.
    std::array<char, 160> stackBuffer;
    std::string heapBuffer;
    char* literal = stackBuffer.data();
    const size_t needed = intDigits.size() + fracDigits.size() + 16;
    if (needed > stackBuffer.size()) {
        heapBuffer.resize(needed);
        literal = heapBuffer.data();
    }
    size_t n = 0;
    for (char c : intDigits)
        literal[n++] = c;
    if (intDigits.empty()) literal[n++] = '0';
    literal[n++] = '.';
    for (char c : fracDigits)
        literal[n++] = c;
    literal[n++] = '0';
    literal[n++] = 'e';
    const auto end = std::to_chars(literal + n, literal + needed, exponent).ptr;
    double value = 0;
    const auto result = std::from_chars(literal, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is either overflow (no number) or underflow (as good as zero): tell them
        // apart by the decimal position of the first non-zero digit.
        long magnitude = exponent;
        const size_t firstNonZeroInt = intDigits.find_first_not_of('0');
        if (firstNonZeroInt != std::string_view::npos)
            magnitude += long(intDigits.size() - firstNonZeroInt);
        else
            magnitude -= long(fracDigits.find_first_not_of('0'));
        if (magnitude > 0) return std::nullopt;
        value = 0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    return StrToFloat(text).value_or(defaultValue);
}

std::optional<double> NumberText(std::string_view text) {
    const std::optional<double> value = StrToFloat(text);
    return value && *value != NoNumber ? value : std::nullopt;
}

bool IsNumberText(std::string_view text) {
    return NumberText(text).has_value();
}

} // namespace kiv
