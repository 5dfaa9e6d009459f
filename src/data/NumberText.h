#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

namespace number_text {

inline constexpr double NoNumber = -9999999999.0;

// A plain decimal literal ([sign] digits [. digits], 1 to 19 digits, nothing else) in one pass,
// by the exact road of the full conversion: an integer and a power of ten both exact as doubles,
// so one division rounds once, correctly. Measured values are nearly all of this form, and views
// that read millions of them spend most of their time here: inline, so that no call and no
// optional in memory stand between a value and its column. False sends the text to the full
// conversion.
inline bool PlainDecimal(std::string_view text, double& value) {
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t MaxExactInteger = uint64_t(1) << 53;
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p == end) return false;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    uint64_t digits = 0;
    const char* const intStart = p;
    for (; p < end && unsigned(*p - '0') < 10; ++p)
        digits = digits * 10 + unsigned(*p - '0');
    size_t digitCount = size_t(p - intStart), fracCount = 0;
    if (p < end && *p == '.') {
        const char* const fracStart = ++p;
        for (; p < end && unsigned(*p - '0') < 10; ++p)
            digits = digits * 10 + unsigned(*p - '0');
        fracCount = size_t(p - fracStart);
        digitCount += fracCount;
    }
    if (p != end || digitCount == 0 || digitCount > 19 || digits > MaxExactInteger) return false;
    const double magnitude = double(digits) / Powers[fracCount];
    value = negative ? -magnitude : magnitude;
    return true;
}

// NumberText for what PlainDecimal leaves.
std::optional<double> OtherNumberText(std::string_view text);

} // namespace number_text

// The text-to-number conversion of the paint rule, with the decimal point as separator. Accepts
// exactly: spaces (U+0020), an optional sign, digits with an optional "." and more digits (at
// least one digit or the "." present), an optional exponent ("E" or "e", optional sign, any number
// of digits, none included), spaces; nothing else. A lone "." reads as 0. A literal beyond the
// range of double gives nullopt; one too small for it reads as 0 or the nearest subnormal.
std::optional<double> StrToFloat(std::string_view text);

// StrToFloatDef: the value, or the default when the text is no number.
double StrToFloatDef(std::string_view text, double defaultValue);

// The paint rule's number test: the text converts, and not to the default -9999999999 the rule
// passes, so that value itself counts as no number.
bool IsNumberText(std::string_view text);
// The value of a text that passes the number test, in one conversion; nullopt for no number.
inline std::optional<double> NumberText(std::string_view text) {
    if (double value; number_text::PlainDecimal(text, value))
        return value != number_text::NoNumber ? std::optional<double>(value) : std::nullopt;
    return number_text::OtherNumberText(text);
}

} // namespace kiv
