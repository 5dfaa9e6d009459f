/*
 * Parses a condition text into a tree of nodes kept in a flat vector, where each node's children
 * come before it and root_ names the top node. Then it tests rows against that tree. The Parser
 * reads by recursive descent with the precedence or, and, not, comparison, sum, product, unary
 * minus, primary. It checks along the way that logic operators get conditions and arithmetic and
 * comparisons get values, and it bounds both its own recursion and the tree's depth. Holds gathers
 * only the texts of the columns the tree names, turns cells into numbers only when asked, and
 * compares numerically where both sides are numbers, by text otherwise. MatchingRows tests all
 * records in parallel blocks into a bit set, then lists the matching rows in order.
 */
#include "Condition.h"

#include "AsciiCase.h"
#include "NumberText.h"
#include "RunTasks.h"
#include "Windows1252.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>

namespace kiv {

namespace {

// Fields 0 to LastColumn are the ones a condition can name, and RowValues holds one entry for
// each.
constexpr int LastColumn = MeasurementTable::LastTextField;
// Reading recurses through several functions per parenthesis, not and minus, testing once per
// level of the tree: bounds keep any text within the stack of every thread (on Windows 1 MB).
constexpr int MaxNesting = 200;
// MaxDepth bounds the finished tree's height, which Test and Evaluate recurse through once per
// row. A left-nested chain of a thousand "+x" terms reaches it even without parentheses, since
// each + adds one level above the previous sum.
constexpr int MaxDepth = 1000;

bool IsBoolOp(Condition::Op op) {
    // Every op ordered at or before GreaterEqual counts as giving a truth value: the logic
    // operators and the comparisons. Everything after it gives a value.
    return op <= Condition::Op::GreaterEqual;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsWordChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A number as the condition writes it: digits with an optional point and more digits (at least one
// digit), an optional power of ten with at least one digit.
bool IsNumberLiteral(std::string_view text) {
    // `digits` counts the digits on both sides of the point together, so ".5" and "5." are both
    // accepted.
    size_t i = 0, digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    // A lone "." or a text that starts with the exponent is rejected here.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const size_t exponentStart = i;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
        }
        // An exponent needs digits after its optional sign: "1e+3" passes, "1e" and "1e-" fail.
        if (i == exponentStart) return false;
    }
    return i == text.size();
}

// Most texts differ from a literal in their first byte: that test spares the call.
bool BeginsWith(std::string_view text, std::string_view start) {
    // The empty check guards start[0]; an empty start matches any text.
    return text.size() >= start.size() && (start.empty() || (text[0] == start[0] && text.starts_with(start)));
}

} // namespace

// Reads the text left to right, one word ahead, so that the first fault from the left is the one
// reported.
class Condition::Parser {
  public:
    // Only a view of the caller's text is kept, so the text must outlive the parser.
    Parser(std::string_view text, Condition& condition) : text_(text), condition_(condition) {}

    // Run reads the first word before parsing. Text that is empty or only whitespace fails at
    // once, and a root that is only a value, such as "x+1", fails through RequireCondition.
    void Run() {
        Advance();
        if (token_.kind == Kind::End) throw ConditionError("Leere Bedingung");
        const int root = ParseOr();
        // Words left over after a complete condition, such as a stray ")", are reported at the
        // first of them.
        if (token_.kind != Kind::End) Unexpected();
        RequireCondition(root);
        condition_.root_ = root;
    }

  private:
    enum class Kind { End, Number, Text, Column, Keyword, Open, Close, Arithmetic, Comparison, Other };
    struct Token {
        Kind kind = Kind::End;
        size_t start = 0, end = 0; // bytes of the text
        Op op = Op::Or;
        int field = 0;
        double number = 0;
        std::string text; // a text literal's content in Windows-1252
        bool prefix = false;
    };

    std::string_view Word(const Token& token) const { return text_.substr(token.start, token.end - token.start); }
    // Characters from 1, a UTF-8 sequence counting as one.
    size_t Position(size_t byte) const {
        // Only UTF-8 continuation bytes are left uncounted. In "ä = 1" the "=" sits at byte 3 and
        // is reported as position 3.
        size_t characters = 1;
        for (size_t i = 0; i < byte && i < text_.size(); ++i)
            characters += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
        return characters;
    }
    // A control character in the word shows as \xHH, as dump writes it: a message is one line of
    // text, never cut short by a NUL.
    [[noreturn]] void Fail(std::string_view what, const Token& token) const {
        std::string word;
        for (const char c : Word(token))
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                constexpr char Hex[] = "0123456789ABCDEF";
                word += "\\x";
                word += Hex[static_cast<unsigned char>(c) >> 4];
                word += Hex[c & 0xF];
            } else {
                word += c;
            }
        // The word is escaped first, so a message is always one line of text.
        throw ConditionError(std::string(what) + " '" + word + "' an Stelle " + std::to_string(Position(token.start)));
    }
    [[noreturn]] void Unexpected() const {
        if (token_.kind == Kind::End)
            throw ConditionError("Unerwartetes Ende der Bedingung an Stelle " + std::to_string(Position(text_.size())));
        Fail("Unerwartetes Wort", token_);
    }

    void Advance() {
        // Scanning resumes at the previous token's end and skips spaces, tabs, CR and LF.
        size_t p = token_.end;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t' || text_[p] == '\r' || text_[p] == '\n'))
            ++p;
        Token token;
        token.start = p;
        // At the end of the text the token is End, with an empty span.
        if (p == text_.size()) {
            token.end = p;
            token_ = std::move(token);
            return;
        }
        const char c = text_[p];
        const auto single = [&](Kind kind, Op op, size_t length = 1) {
            token.kind = kind;
            token.op = op;
            token.end = p + length;
        };
        const bool twoChars = p + 1 < text_.size() && text_[p + 1] == '=';
        // A number token also takes letters, points, and a sign directly after e or E when a digit
        // follows. So "1e-5" is one token, "1-5" stops at the minus, and "12abc" becomes one token
        // that fails as an invalid number rather than as a number followed by a column.
        if (IsDigit(c) || (c == '.' && p + 1 < text_.size() && IsDigit(text_[p + 1]))) {
            size_t e = p;
            while (e < text_.size() &&
                   (IsWordChar(text_[e]) || text_[e] == '.' ||
                    ((text_[e] == '+' || text_[e] == '-') && (text_[e - 1] == 'e' || text_[e - 1] == 'E') &&
                     e + 1 < text_.size() && IsDigit(text_[e + 1]))))
                ++e;
            token.kind = Kind::Number;
            token.end = e;
            const std::string_view written = Word(token);
            // The text must pass the literal check and the conversion must give a value, or the
            // word is rejected.
            const std::optional<double> value = IsNumberLiteral(written) ? StrToFloat(written) : std::nullopt;
            if (!value) Fail("Ungültige Zahl", token);
            token.number = *value;
            // The written text is kept for text comparisons, so a literal 1.50 compares as "1.50"
            // against a cell that holds no number.
            token.text = std::string(written);
        } else if (IsWordChar(c)) {
            size_t e = p;
            while (e < text_.size() && IsWordChar(text_[e]))
                ++e;
            token.end = e;
            const std::string_view word = Word(token);
            token.kind = Kind::Keyword;
            // Keywords match without regard to ASCII case, so AND, And and and are the same.
            if (EqualIgnoringAsciiCase(word, "and"))
                token.op = Op::And;
            else if (EqualIgnoringAsciiCase(word, "or"))
                token.op = Op::Or;
            else if (EqualIgnoringAsciiCase(word, "not"))
                token.op = Op::Not;
            else if (EqualIgnoringAsciiCase(word, "abs"))
                token.op = Op::Abs;
            else {
                // Any other word is looked up among the column names, again without regard to
                // case. An unknown name fails at once with the word and its position.
                token.kind = Kind::Column;
                token.field = 0;
                while (token.field <= LastColumn &&
                       !EqualIgnoringAsciiCase(MeasurementTable::FieldDefs[size_t(token.field)].name, word))
                    ++token.field;
                if (token.field > LastColumn) Fail("Unbekannte Spalte", token);
            }
        } else if (c == '"') {
            std::string utf8;
            size_t e = p + 1;
            // Inside quotes a doubled quote stands for one quote, so "a""b" reads as a"b. A text
            // left unclosed fails with its span running to the end.
            for (;; ++e) {
                if (e == text_.size()) {
                    token.end = e;
                    Fail("Nicht abgeschlossener Text", token);
                }
                if (text_[e] == '"') {
                    if (e + 1 < text_.size() && text_[e + 1] == '"') {
                        utf8 += '"';
                        ++e;
                        continue;
                    }
                    break;
                }
                utf8 += text_[e];
            }
            token.kind = Kind::Text;
            token.end = e + 1;
            // Converted to Windows-1252, the encoding the token's text field is declared to hold.
            token.text = Utf8ToWindows1252(utf8);
            // As the type filter reads its text: "P*" begins with P.
            if (token.text.size() >= 2 && token.text.back() == '*') {
                token.text.pop_back();
                token.prefix = true;
            }
        } else if (c == '(') {
            // For parentheses only the kind is read; the op is filler.
            single(Kind::Open, Op::Or);
        } else if (c == ')') {
            single(Kind::Close, Op::Or);
        } else if (c == '+') {
            single(Kind::Arithmetic, Op::Add);
        } else if (c == '-') {
            single(Kind::Arithmetic, Op::Subtract);
        } else if (c == '*') {
            single(Kind::Arithmetic, Op::Multiply);
        } else if (c == '/') {
            single(Kind::Arithmetic, Op::Divide);
        } else if (c == '=') {
            single(Kind::Comparison, Op::Equal);
        } else if (c == '!' && twoChars) {
            single(Kind::Comparison, Op::NotEqual, 2);
        } else if (c == '<') {
            single(Kind::Comparison, twoChars ? Op::LessEqual : Op::Less, twoChars ? 2 : 1);
        } else if (c == '>') {
            single(Kind::Comparison, twoChars ? Op::GreaterEqual : Op::Greater, twoChars ? 2 : 1);
        } else {
            // One character, a UTF-8 sequence whole.
            size_t e = p + 1;
            // The span takes a whole UTF-8 sequence. No parse rule accepts an Other token, so it
            // is reported once the parser reaches it.
            while (e < text_.size() && (static_cast<unsigned char>(text_[e]) & 0xC0) == 0x80)
                ++e;
            token.kind = Kind::Other;
            token.end = e;
        }
        token_ = std::move(token);
    }

    int Add(Node node, const Token& start) {
        // A node's depth is one more than its deepest child's, and children always have lower
        // indices, so their depths are already known. The check runs before the node is stored.
        int depth = 1;
        for (const int child : {node.left, node.right})
            if (child >= 0) depth = std::max(depth, depths_[size_t(child)] + 1);
        if (depth > MaxDepth) Fail("Zu tief geschachtelt bei", start);
        // starts_ and depths_ grow in step with nodes_, so all three share one index per node.
        condition_.nodes_.push_back(std::move(node));
        starts_.push_back(start);
        depths_.push_back(depth);
        return int(condition_.nodes_.size()) - 1;
    }
    // Counts a level of the reading's own recursion (parentheses, not, minus) while it lasts.
    struct Level {
        // The count rises when a parsing function enters and falls in the destructor on any exit
        // after that, return or throw. It fails when one more level would pass MaxNesting.
        explicit Level(Parser& parser) : parser_(parser) {
            if (++parser_.nesting_ > MaxNesting) parser_.Fail("Zu tief geschachtelt bei", parser_.token_);
        }
        ~Level() { --parser_.nesting_; }
        Parser& parser_;
    };
    int Add(Op op, int left, int right, const Token& start) {
        Node node;
        node.op = op;
        node.left = left;
        node.right = right;
        return Add(std::move(node), start);
    }
    bool IsCondition(int node) const { return IsBoolOp(condition_.nodes_[size_t(node)].op); }
    void RequireCondition(int node) const {
        if (!IsCondition(node)) Fail("Vergleich erwartet bei", starts_[size_t(node)]);
    }
    void RequireValue(int node) const {
        if (IsCondition(node)) Fail("Wert erwartet bei", starts_[size_t(node)]);
    }
    bool AtKeyword(Op op) const { return token_.kind == Kind::Keyword && token_.op == op; }

    // Both sides of "or" must be conditions, so "x or y=1" fails at x.
    int ParseOr() {
        int left = ParseAnd();
        while (AtKeyword(Op::Or)) {
            RequireCondition(left);
            Advance();
            const int right = ParseAnd();
            RequireCondition(right);
            // An operator node takes its left operand's first word as its start, so an error in a
            // long expression points to where that expression begins.
            left = Add(Op::Or, left, right, starts_[size_t(left)]);
        }
        return left;
    }
    int ParseAnd() {
        int left = ParseNot();
        while (AtKeyword(Op::And)) {
            RequireCondition(left);
            Advance();
            const int right = ParseNot();
            RequireCondition(right);
            left = Add(Op::And, left, right, starts_[size_t(left)]);
        }
        return left;
    }
    // "not" applies to the condition that follows it, and repeated nots nest, each counted as a
    // level.
    int ParseNot() {
        if (!AtKeyword(Op::Not)) return ParseComparison();
        const Level level(*this);
        const Token start = token_;
        Advance();
        const int operand = ParseNot();
        RequireCondition(operand);
        return Add(Op::Not, operand, -1, start);
    }
    int ParseComparison() {
        const int left = ParseSum();
        // At most one comparison per level: "1 < x < 3" is rejected as a chained comparison once
        // the second operator is seen.
        if (token_.kind != Kind::Comparison) return left;
        // Both sides must be values, so "(a=1) = (b=2)" fails.
        RequireValue(left);
        const Op op = token_.op;
        Advance();
        const int right = ParseSum();
        RequireValue(right);
        if (token_.kind == Kind::Comparison) Fail("Verketteter Vergleich", token_);
        return Add(op, left, right, starts_[size_t(left)]);
    }
    int ParseSum() {
        int left = ParseProduct();
        // Loops rather than recursing, so "a-b-c" groups as (a-b)-c.
        while (token_.kind == Kind::Arithmetic && (token_.op == Op::Add || token_.op == Op::Subtract)) {
            RequireValue(left);
            const Op op = token_.op;
            Advance();
            const int right = ParseProduct();
            RequireValue(right);
            left = Add(op, left, right, starts_[size_t(left)]);
        }
        return left;
    }
    int ParseProduct() {
        int left = ParseUnary();
        while (token_.kind == Kind::Arithmetic && (token_.op == Op::Multiply || token_.op == Op::Divide)) {
            RequireValue(left);
            const Op op = token_.op;
            Advance();
            const int right = ParseUnary();
            RequireValue(right);
            left = Add(op, left, right, starts_[size_t(left)]);
        }
        return left;
    }
    int ParseUnary() {
        // Unary minus binds tighter than * and /, so "-a*b" is (-a)*b.
        if (token_.kind != Kind::Arithmetic || token_.op != Op::Subtract) return ParsePrimary();
        const Level level(*this);
        const Token minus = token_;
        Advance();
        // "-0.5" written together is a literal, with its text as written.
        if (token_.kind == Kind::Number && token_.start == minus.end) {
            Node node;
        node.op = Op::Number;
            node.number = -token_.number;
            node.text = "-" + token_.text;
            Token start = minus;
            // The folded literal's span runs from the minus to the number's end, for messages.
            start.end = token_.end;
            Advance();
            return Add(std::move(node), start);
        }
        const int operand = ParseUnary();
        RequireValue(operand);
        return Add(Op::Negate, operand, -1, minus);
    }
    int ParsePrimary() {
        // Counting a level here also counts each parenthesis, since "(" leads back to ParseOr and
        // down to this function again.
        const Level level(*this);
        const Token start = token_;
        switch (token_.kind) {
        case Kind::Number: {
            Node node;
        node.op = Op::Number;
            node.number = token_.number;
            node.text = token_.text;
            Advance();
            return Add(std::move(node), start);
        }
        case Kind::Text: {
            Node node;
        node.op = Op::Text;
            node.text = token_.text;
            node.prefix = token_.prefix;
            Advance();
            return Add(std::move(node), start);
        }
        case Kind::Column: {
            Node node;
        node.op = Op::Column;
            node.field = token_.field;
            Advance();
            return Add(std::move(node), start);
        }
        case Kind::Open: {
            Advance();
            // No node is added for parentheses, so "(x=1)" is still a condition and "(x)" still a
            // value.
            const int inner = ParseOr();
            CloseParenthesis(start);
            return inner;
        }
        case Kind::Keyword:
            // abs must be followed by "(". Its operand is parsed like a whole condition and must
            // then turn out to be a value.
            if (token_.op == Op::Abs) {
                Advance();
                const Token open = token_;
                if (token_.kind != Kind::Open) Unexpected();
                Advance();
                const int operand = ParseOr();
                CloseParenthesis(open);
                RequireValue(operand);
                return Add(Op::Abs, operand, -1, start);
            }
            break;
        default:
            break;
        }
        // Anything else here, such as ")", a comparison, "and", "or" or the end, is reported as
        // unexpected.
        Unexpected();
    }
    void CloseParenthesis(const Token& open) {
        if (token_.kind != Kind::Close) Fail("Fehlende Klammer ')' zu", open);
        Advance();
    }

    std::string_view text_;
    Condition& condition_;
    Token token_;
    std::vector<Token> starts_; // per node, the first word of its text
    std::vector<int> depths_;   // per node, the levels of the tree from it down
    // Levels of recursion currently held by Level objects.
    int nesting_ = 0;
};

Condition::Condition(std::string_view utf8Text) {
    // After parsing, columns_ lists each named field once, in ascending order. Holds relies on
    // this to fetch only those texts, and reads ROWNO as the first field when it is named.
    Parser(utf8Text, *this).Run();
    for (const Node& node : nodes_)
        if (node.op == Op::Column) columns_.push_back(node.field);
    std::sort(columns_.begin(), columns_.end());
    columns_.erase(std::unique(columns_.begin(), columns_.end()), columns_.end());
}

// A row's values as the condition reads them: the texts of its columns at once, a column's number
// only when a comparison or arithmetic asks for it.
struct Condition::RowValues {
    // Indexed by field; only the fields in columns_ are filled, and only those are ever read.
    std::array<std::string_view, LastColumn + 1> texts;
    std::array<double, LastColumn + 1> numbers;
    std::array<int8_t, LastColumn + 1> numberKnown; // 0 not yet tested, 1 a number, -1 none
    // Holds writes the ROWNO text here and texts[0] views it, so this buffer must outlive the
    // test.
    char rowNo[16];
};

struct Condition::Value {
    // Cell marks a column whose number has not been worked out yet; Prefix marks a text literal
    // that matches as a beginning.
    enum Flags : uint8_t { HasNumber = 1, HasText = 2, Prefix = 4, Cell = 8 };
    uint8_t flags = 0; // none: no value
    int field = 0;
    double number = 0;
    std::string_view text;
};

// A cell's text is converted at most once per row, and the result, number or none, is kept in the
// row. The value then loses Cell, so later calls only read its flags.
bool Condition::NumberOf(Value& value, RowValues& row) const {
    if (value.flags & Value::Cell) {
        const size_t f = size_t(value.field);
        if (row.numberKnown[f] == 0) {
            const std::optional<double> number = NumberText(row.texts[f]);
            row.numberKnown[f] = number ? 1 : -1;
            if (number) row.numbers[f] = *number;
        }
        value.flags = Value::HasText;
        if (row.numberKnown[f] > 0) {
            value.flags |= Value::HasNumber;
            value.number = row.numbers[f];
        }
    }
    return value.flags & Value::HasNumber;
}

// A column gives a lazy cell value, a number literal both a number and its written text, and a
// text literal only text. Arithmetic gives no value (flags 0) as soon as any operand lacks a
// number.
Condition::Value Condition::Evaluate(int index, RowValues& row) const {
    const Node& node = nodes_[size_t(index)];
    Value value;
    switch (node.op) {
    case Op::Column:
        value.flags = Value::Cell | Value::HasText;
        value.field = node.field;
        value.text = row.texts[size_t(node.field)];
        return value;
    case Op::Number:
        value.flags = Value::HasNumber | Value::HasText;
        value.number = node.number;
        value.text = node.text;
        return value;
    case Op::Text:
        value.flags = Value::HasText | (node.prefix ? Value::Prefix : 0);
        value.text = node.text;
        return value;
    case Op::Negate:
    case Op::Abs: {
        Value operand = Evaluate(node.left, row);
        if (!NumberOf(operand, row)) return value;
        value.flags = Value::HasNumber;
        // Negate and abs yield a number without text, so their result never compares by text.
        value.number = node.op == Op::Negate ? -operand.number : std::fabs(operand.number);
        return value;
    }
    default: {
        Value a = Evaluate(node.left, row);
        if (!NumberOf(a, row)) return value;
        Value b = Evaluate(node.right, row);
        if (!NumberOf(b, row)) return value;
        double result = 0;
        switch (node.op) {
        case Op::Add: result = a.number + b.number; break;
        case Op::Subtract: result = a.number - b.number; break;
        case Op::Multiply: result = a.number * b.number; break;
        default:
            // Division by zero gives no value instead of an infinity.
            if (b.number == 0) return value;
            result = a.number / b.number;
            break;
        }
        // Overflowing results such as 1e308*10 give no value as well.
        if (!std::isfinite(result)) return value;
        value.flags = Value::HasNumber;
        value.number = result;
        return value;
    }
    }
}

bool Condition::Compare(Op op, Value a, Value b, RowValues& row) const {
    // A side with no value makes every comparison false, "!=" included, so "x/0 != 1" never holds.
    if (a.flags == 0 || b.flags == 0) return false;
    // The side that is surely no number first, so a text literal spares the cell its number test.
    const bool numbers = (a.flags & Value::Cell) ? NumberOf(b, row) && NumberOf(a, row)
                                                 : NumberOf(a, row) && NumberOf(b, row);
    if (numbers) {
        switch (op) {
        // Both sides hold numbers here, so the cell "1.0" equals the literal 1.
        case Op::Equal: return a.number == b.number;
        case Op::NotEqual: return a.number != b.number;
        case Op::Less: return a.number < b.number;
        case Op::LessEqual: return a.number <= b.number;
        case Op::Greater: return a.number > b.number;
        default: return a.number >= b.number;
        }
    }
    // Ordering needs numbers on both sides; without them it is false.
    if (op != Op::Equal && op != Op::NotEqual) return false;
    bool equal = false;
    if ((a.flags & Value::HasText) && (b.flags & Value::HasText)) {
        // A prefix literal on either side matches by beginning: TYPE = "P*" holds for a cell "PT".
        // A cell "n/a" against the literal 5 compares the texts "n/a" and "5", so "!=" holds.
        if (b.flags & Value::Prefix)
            equal = BeginsWith(a.text, b.text);
        else if (a.flags & Value::Prefix)
            equal = BeginsWith(b.text, a.text);
        else
            equal = a.text.size() == b.text.size() && BeginsWith(a.text, b.text);
    }
    // Equal returns the match itself, NotEqual its opposite.
    return (op == Op::Equal) == equal;
}

bool Condition::Test(int index, RowValues& row) const {
    const Node& node = nodes_[size_t(index)];
    switch (node.op) {
    // And and or stop early, so the right side is not evaluated once the left side decides.
    case Op::Or: return Test(node.left, row) || Test(node.right, row);
    case Op::And: return Test(node.left, row) && Test(node.right, row);
    case Op::Not: return !Test(node.left, row);
    default: return Compare(node.op, Evaluate(node.left, row), Evaluate(node.right, row), row);
    }
}

bool Condition::Holds(const RowView& row) const {
    RowValues values;
    const int last = columns_.empty() ? 0 : columns_.back();
    const int first = columns_.empty() ? 0 : columns_.front();
    if (first == MeasurementTable::RowNoField) {
        // ROWNO's text and number are made from the row number itself, and marked as known so
        // NumberOf never parses them.
        const auto [end, error] = std::to_chars(values.rowNo, values.rowNo + sizeof values.rowNo, row.RowNo());
        values.texts[0] = std::string_view(values.rowNo, size_t(end - values.rowNo));
        values.numbers[0] = double(row.RowNo());
        values.numberKnown[0] = 1;
    }
    if (last > MeasurementTable::RowNoField) {
        // A single text column, with or without ROWNO, is fetched alone. Otherwise Texts fills
        // every field up to the last one named in one call.
        if (columns_.size() == 1 || (columns_.size() == 2 && first == MeasurementTable::RowNoField))
            values.texts[size_t(last)] = row.Text(last);
        else
            row.Texts(values.texts, last);
        for (const int field : columns_)
            if (field != MeasurementTable::RowNoField) values.numberKnown[size_t(field)] = 0;
    }
    return Test(root_, values);
}

std::vector<uint32_t> Condition::MatchingRows(const MeasurementTable& table, unsigned threads,
                                              const LoadProgress* progress) const {
    // A block of 65,536 records fills exactly 1,024 whole words of the bit set. No two blocks
    // write the same word, so the threads never touch one word together.
    constexpr size_t BlockRecords = size_t(1) << 16; // a multiple of 64: a block has its own words
    constexpr size_t BlockWords = BlockRecords / 64;
    const size_t records = table.RecordCount();
    const size_t blocks = (records + BlockRecords - 1) / BlockRecords;
    if (threads == 0) threads = MachineTaskThreads();
    std::vector<uint64_t> bits((records + 63) / 64);
    // Each block's task writes its own match count one place after its index. The running sum
    // below then turns these into each block's first output place: counts 3, 0, 5 give 0, 3, 3, 8,
    // and 8 rows in all.
    std::vector<size_t> firstOfBlock(blocks + 1);
    std::atomic<bool> stop{false};
    RunTasks(blocks, threads, stop, [&](size_t block) {
        // Cancellation is checked once per block.
        ThrowIfCancelled(progress);
        const size_t end = std::min(records, (block + 1) * BlockRecords);
        size_t count = 0;
        for (size_t i = block * BlockRecords; i < end; ++i)
            if (Holds(table.Record(i))) {
                bits[i / 64] |= uint64_t(1) << (i % 64);
                ++count;
            }
        firstOfBlock[block + 1] = count;
    });
    for (size_t block = 0; block < blocks; ++block)
        firstOfBlock[block + 1] += firstOfBlock[block];
    std::vector<uint32_t> rows(firstOfBlock[blocks]);
    // The second pass also runs per block, and each block writes only from its own first place, so
    // the output keeps record order.
    RunTasks(blocks, threads, stop, [&](size_t block) {
        size_t out = firstOfBlock[block];
        const size_t endWord = std::min(bits.size(), (block + 1) * BlockWords);
        for (size_t w = block * BlockWords; w < endWord; ++w)
            for (uint64_t word = bits[w]; word; word &= word - 1) {
                const size_t record = w * 64 + size_t(std::countr_zero(word));
                // Stored as the row number minus one, the same form PlotPoints keeps.
                rows[out++] = static_cast<uint32_t>(table.Record(record).RowNo() - 1);
            }
    });
    return rows;
}

} // namespace kiv
