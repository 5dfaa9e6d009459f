// The conversion's short road (digits and power of ten exact as doubles) must give the very double
// from_chars gives for the same literal, bit for bit, sign of zero included.
#include "NumberText.h"

#include <QtTest>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

using namespace kiv;

namespace {

// from_chars on the literal without its sign, the sign put back after: the conversion's own rule.
std::optional<double> Reference(const std::string& literal) {
    // A leading '-' is stepped over so from_chars reads only the magnitude, and the sign is put
    // back by negation; "-0" thus becomes -0.0, which the bit comparison tells apart from +0.0.
    const bool negative = !literal.empty() && literal[0] == '-';
    const char* begin = literal.data() + (negative ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, literal.data() + literal.size(), value);
    // A literal that from_chars rejects, or that leaves characters unread, gives nullopt; the
    // random test then expects StrToFloat to fail on exactly that literal too.
    if (result.ec != std::errc() || result.ptr != literal.data() + literal.size()) return std::nullopt;
    return negative ? -value : value;
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT
  private slots:
    // The rows sit at the edges of exactness: 2^53 (9007199254740992) and its neighbours, 2^64
    // (18446744073709551616), 1e22 as the largest power of ten a double holds exactly against
    // 1e23, the smallest subnormal and the largest double, and halfway cases such as
    // 4503599627370497.5, where rounding must break the tie.
    void sameBitsAsFromChars_data() {
        QTest::addColumn<QString>("literal");
        for (const char* literal :
             {"0", "-0", "-0.0", "0.0000", "1", "-1", "0.1", "0.2", "0.3", "4.35", "123.456", "-98.7654321",
              "2.2250738585072014e-308", "9007199254740991", "9007199254740992", "9007199254740993",
              "-9007199254740993", "9007199254740992.5", "18446744073709551615", "18446744073709551616",
              "1234567890123456789", "12345678901234567890", "0.000000000000000000001", "1e22", "1e23", "1e-22",
              "1e-23", "9.999999999999999e22", "4.9406564584124654e-324", "1.7976931348623157e308",
              "0.30000000000000004", "5e-1", "123456789012345e-7", "0.1e-21", "100000000000000000000e2",
              "3.14159265358979323846", "-9999999999.0", "9999999999", "0.0001e5", "1.0e+22", "1.0e-22",
              "8.5070591730234616e37", "0.5e-22", "0.50e-21", "2251799813685248.5", "4503599627370497.5"})
            QTest::newRow(literal) << QString::fromLatin1(literal);
    }
    void sameBitsAsFromChars() {
        QFETCH(QString, literal);
        const std::string text = literal.toStdString();
        const std::optional<double> ours = StrToFloat(text), theirs = Reference(text);
        QVERIFY(ours.has_value());
        QVERIFY(theirs.has_value());
        // Bit patterns are compared rather than values, because == would call -0.0 and +0.0 equal.
        QCOMPARE(std::bit_cast<uint64_t>(*ours), std::bit_cast<uint64_t>(*theirs));
    }

    // Random literals of up to 20 integer and 20 fraction digits and exponents around the short
    // road's limits, against from_chars.
    void randomLiteralsSameBits() {
        // A fixed seed makes every run try the same 200000 literals, so a failure names a literal
        // that reproduces.
        std::mt19937_64 random(20261215);
        const auto digits = [&](size_t count) {
            std::string text;
            for (size_t i = 0; i < count; ++i)
                text += char('0' + random() % 10);
            return text;
        };
        for (int round = 0; round < 200000; ++round) {
            // About one literal in four is negative.
            std::string text = random() % 4 == 0 ? "-" : "";
            const size_t intCount = random() % 21, fracCount = random() % 21;
            text += digits(intCount);
            // A point is written whenever there are fraction digits, and half the time otherwise,
            // which also gives forms like "12.".
            if (fracCount || random() % 2) {
                text += '.';
                text += digits(fracCount);
            }
            // Without any digits a '0' is appended, so the literal is "0", "-0", ".0" or "-.0"
            // rather than a bare sign or point.
            if (intCount == 0 && fracCount == 0) text += "0";
            if (random() % 3 == 0) {
                text += 'e';
                // random() % 81 gives 0 to 80, so the exponent runs from -40 to 40.
                text += std::to_string(int(random() % 81) - 40);
            }
            const std::optional<double> ours = StrToFloat(text), theirs = Reference(text);
            // Both sides must fail together, or both succeed with identical bits.
            if (ours.has_value() != theirs.has_value() ||
                (ours && std::bit_cast<uint64_t>(*ours) != std::bit_cast<uint64_t>(*theirs)))
                QFAIL(qPrintable(QStringLiteral("differs from from_chars: ") + QString::fromStdString(text)));
        }
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
