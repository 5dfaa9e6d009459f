#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The conditions the column title menu offers for the current cell's value.
enum class QuickTest { Equal, NotEqual, Greater, Less, Between, NotEmpty };

// The condition text (UTF-8) of a quick test on a column (its grid title) against a cell's text
// (Windows-1252, as stored). A value the grid shows as a number is written as the shortest number
// that reads back to the same double, so equal means equal by value; any other as a quoted text.
// Between gives its first half and " and COLUMN <= ", for the user to finish. Nothing for what the
// language cannot say: greater, less and between on a text, and equal or unequal to a text of two
// characters or more ending in "*" (that would mean "begins with").
std::optional<std::string> QuickCondition(std::string_view column, std::string_view cellText, QuickTest test);

// The condition that holds for a row whose TYPE matches any of the type box's texts (UTF-8, such
// as "CIR" or "CIR*"): `TYPE = "CIR" or TYPE = "CYL"`. Empty for none.
std::string AnyOfTypes(const std::vector<std::string>& filters);

// The condition that holds where both hold: `added` alone when nothing is applied.
std::string BothConditions(std::string_view applied, std::string_view added);

} // namespace kiv
