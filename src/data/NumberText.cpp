#include "NumberText.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace kiv {
namespace {

constexpr double NoNumber = number_text::NoNumber;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of `digits` (the literal's digits as one integer, `digitCount` of them, the last
// `fracCount` after the point) times ten to the exponent when both that integer and the power of
// ten are exact doubles: then one multiplication or division rounds once, correctly, so the
// result is the very double from_chars gives. Measured values (a few digits, no exponent) all
// take this road; nullopt sends the rest to from_chars.
std::optional<double> ExactShortLiteral(uint64_t digits, size_t digitCount, size_t fracCount, long exponent) {
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t MaxExactInteger = uint64_t(1) << 53;
    if (digitCount > 19 || digits > MaxExactInteger) return std::nullopt; // 19 digits cannot overflow
    const long power = exponent - long(fracCount);
    if (power < -22 || power > 22) return std::nullopt;
    const double value = double(digits);
    return power >= 0 ? value * Powers[power] : value / Powers[-power];
}

// StrToFloat for any text; it tries PlainDecimal first, the form nearly every value has.
std::optional<double> FullConversion(std::string_view text) {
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

    // The mantissa's digits as one integer, as far as 19 of them go, for the short road.
    uint64_t digits = 0;
    const auto takeDigits = [&] {
        const size_t start = pos;
        for (; pos < text.size() && IsDigit(text[pos]); ++pos)
            digits = digits * 10 + uint64_t(text[pos] - '0');
        return text.substr(start, pos - start);
    };

    skipSpaces();
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    const std::string_view intDigits = takeDigits();
    bool point = false;
    std::string_view fracDigits;
    if (pos < text.size() && text[pos] == '.') {
        point = true;
        ++pos;
        fracDigits = takeDigits();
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

    if (const std::optional<double> exact = ExactShortLiteral(digits, intDigits.size() + fracDigits.size(), fracDigits.size(), exponent))
        return negative ? -*exact : *exact;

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

} // namespace

std::optional<double> StrToFloat(std::string_view text) {
    if (double value; number_text::PlainDecimal(text, value)) return value;
    return FullConversion(text);
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    return StrToFloat(text).value_or(defaultValue);
}

std::optional<double> number_text::OtherNumberText(std::string_view text) {
    const std::optional<double> value = FullConversion(text);
    return value && *value != NoNumber ? value : std::nullopt;
}

bool IsNumberText(std::string_view text) {
    return NumberText(text).has_value();
}

} // namespace kiv
