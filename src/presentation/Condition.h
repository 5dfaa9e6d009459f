#pragma once

#include "MeasurementTable.h"
#include "RowTest.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// A condition refused while reading it, with the German message that names the place
// ("Unbekannte Spalte 'XYZ' an Stelle 12": the position counts characters from 1).
class ConditionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A rule over a row's values, such as `abs(Z) > 0.01 and TYPE = "TG"`, read once into a small
// program and then tested against any number of rows.
//
// Columns are the grid's titles, in any case. A column's value is a number exactly when the grid's
// number test (NumberText) says so, otherwise its text as stored; ROWNO is its number. Literals are
// numbers as written and texts in double quotes ("" for a quote), the latter converted to
// Windows-1252 as the type filter converts its text; a text of two or more characters ending in
// "*" means "begins with". Arithmetic (+ - * /, unary minus, abs) needs numbers and gives a number
// without a text; on a text, dividing by zero or leaving the doubles it gives no value.
// Comparisons with no value are false. Two numbers compare as numbers; otherwise = and != compare
// texts exactly (a side without a text is unequal to all), and < <= > >= are false. `not` binds
// tighter than `and`, `and` tighter than `or`; comparisons do not chain.
class Condition final : public RowTest {
  public:
    // Reads a condition (UTF-8). Throws ConditionError, also for nesting deeper than 200 levels or
    // a tree deeper than 1000 (a chain of about a thousand `or`s).
    explicit Condition(std::string_view utf8Text);

    bool Holds(const RowView& row) const override;

    // The shown rows it holds for, as table rows in line order. On up to `threads` threads (0: the
    // machine's) in blocks; besides the result it keeps a bit per shown row. With progress, ends
    // with LoadCancelled when asked to stop.
    std::vector<uint32_t> MatchingRows(const MeasurementTable& table, unsigned threads = 0,
                                       const LoadProgress* progress = nullptr) const;

    // The grid columns it reads (0 ROWNO .. 27 k2), ascending.
    const std::vector<int>& Columns() const { return columns_; }

    enum class Op : uint8_t { Or, And, Not, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
                              Add, Subtract, Multiply, Divide, Negate, Abs, Column, Number, Text };
    struct Node {
        Op op = Op::Or;
        bool prefix = false; // a text literal that means "begins with"
        int left = -1, right = -1;
        int field = 0;       // Column
        double number = 0;   // Number
        std::string text;    // Number as written; Text in Windows-1252, without the "*" of a prefix
    };

  private:
    class Parser;
    struct RowValues;
    struct Value;
    bool Test(int node, RowValues& row) const;
    Value Evaluate(int node, RowValues& row) const;
    bool Compare(Op op, Value a, Value b, RowValues& row) const;
    bool NumberOf(Value& value, RowValues& row) const;

    std::vector<Node> nodes_;
    int root_ = -1;
    std::vector<int> columns_;
};

} // namespace kiv
