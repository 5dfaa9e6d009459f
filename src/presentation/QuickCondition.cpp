/*
 * Builds condition texts from menu choices. Quoted makes a text literal, AnyOfTypes joins TYPE
 * tests with "or", QuickCondition writes one test of a column against a cell's value, and
 * BothConditions joins a new condition onto the applied one with "and".
 */
#include "QuickCondition.h"

#include "NumberText.h"
#include "Windows1252.h"

#include <charconv>

namespace kiv {

namespace {

// A text literal of the language: in double quotes, a quote doubled.
std::string Quoted(std::string_view utf8) {
    std::string literal;
    literal.push_back('"');
    for (const char c : utf8) {
        literal += c;
        // A quote inside the text is written twice, so a"b becomes "a""b".
        if (c == '"') literal += '"';
    }
    literal += '"';
    return literal;
}

} // namespace

std::string AnyOfTypes(const std::vector<std::string>& filters) {
    std::string condition;
    for (const std::string& filter : filters) {
        if (!condition.empty()) condition.append(" or ");
        condition.append("TYPE = ").append(Quoted(filter));
    }
    return condition;
}

std::optional<std::string> QuickCondition(std::string_view column, std::string_view cellText, QuickTest test) {
    const std::string name(column);
    const auto compare = [&](std::string_view op, std::string_view value) {
        std::string text = name;
        text.append(" ").append(op).append(" ").append(value);
        return text;
    };
    if (test == QuickTest::NotEmpty) return compare("!=", "\"\"");
    std::string literal;
    const std::optional<double> number = StrToFloat(cellText);
    if (number) {
        char buffer[32];
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // double, so a cell showing 2.50 is written 2.5.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *number);
        literal.assign(buffer, end);
    } else {
        if (test != QuickTest::Equal && test != QuickTest::NotEqual) return std::nullopt;
        // A lone "*" is still quoted as text; only two or more characters ending in "*" are
        // refused.
        if (cellText.size() >= 2 && cellText.back() == '*') return std::nullopt;
        literal = Quoted(Windows1252ToUtf8(cellText));
    }
    switch (test) {
    case QuickTest::Equal: return compare("=", literal);
    case QuickTest::NotEqual: return compare("!=", literal);
    case QuickTest::Greater: return compare(">", literal);
    case QuickTest::Less: return compare("<", literal);
    // Gives an unfinished text: for column X and value 3 it returns "X >= 3 and X <= ".
    case QuickTest::Between: return compare(">=", literal).append(" and ").append(name).append(" <= ");
    case QuickTest::NotEmpty: break;
    }
    return std::nullopt;
}

std::string BothConditions(std::string_view applied, std::string_view added) {
    std::string both;
    // The applied condition is bracketed so that an "or" inside it is grouped before the added
    // "and" applies.
    if (!applied.empty()) both.append("(").append(applied).append(") and ");
    return both.append(added);
}

} // namespace kiv
