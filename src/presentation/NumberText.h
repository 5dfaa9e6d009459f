#pragma once

#include <optional>
#include <string_view>

namespace kiv {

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
std::optional<double> NumberText(std::string_view text);

} // namespace kiv
