// The condition language against rows checked by hand: which rows of a small report each condition
// holds for, and the exact message of each refused condition.
#include "Condition.h"
#include "LoadProgress.h"
#include "QuickCondition.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace kiv;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Lines 1..9 are the header; a text block of two lines at 13; the last line's X is the one number
// the grid's number test refuses. UTF-8 with a byte order mark, so Ä is one character.
const char* const Report =
    "\xEF\xBB\xBF"
    "REPORT,Gearbox,52\n"           // 1
    "DATE,2024-01-05\n"             // 2
    "\n\n\n\n\n\n\n"                // 3..9
    "PT,B1,52.000,-3,0.5\n"         // 10
    "PT,B2,52,abc,-0.02\n"          // 11
    "CIR,A1,,1e-3,0.015\n"          // 12
    "TXT,Note,,,,,,,,2\n"           // 13
    ",Bolt B7\n"                    // 14
    ",52\n"                         // 15
    "TG,POS_B4,0.0671,0.04\n"       // 16
    "tg,\xC3\x84" "1,7,0\n"         // 17
    "PT,B10,-9999999999,0,0\n";     // 18

MeasurementTable LoadReport() {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::string(Report)));
    return table;
}

std::vector<int> HoldingRowNumbers(const MeasurementTable& table, const Condition& condition) {
    std::vector<int> rows;
    for (size_t r = 0; r < table.RecordCount(); ++r)
        if (condition.Holds(table.Record(r))) rows.push_back(table.Record(r).RowNo());
    return rows;
}

} // namespace

class TestCondition : public QObject {
    Q_OBJECT
  private slots:
    void rowsItHoldsFor_data();
    void rowsItHoldsFor();
    void refused_data();
    void refused();
    void matchingRowsInBlocksKeepLineOrder();
    void narrowedTableShowsOnlyMatchingRows();
    void rowsWhereTestsWhatTheFilterShows_data();
    void rowsWhereTestsWhatTheFilterShows();
    void narrowedTableFollowsByItsTest();
    void quickConditions_data();
    void quickConditions();
    void severalTypes();
};

void TestCondition::rowsItHoldsFor_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<std::vector<int>>("rows"); // ROWNO of every row it holds for
    const auto row = [](const char* condition, std::vector<int> rows) {
        QTest::newRow(condition) << QString::fromUtf8(condition) << rows;
    };
    // Numbers written differently are equal; a header line is a row like any other.
    row("X = 52", {1, 10, 11});
    row("X = 52.0e0", {1, 10, 11});
    // A text literal compares texts exactly.
    row("X = \"52\"", {1, 11});
    row("FEATNAME = 52", {15}); // a text-block line's value
    row("Y = 1E-3", {12});
    // Begins with, case counting; "*" alone is a text.
    row("FEATNAME = \"B*\"", {10, 11, 14, 18});
    row("featname = \"b*\"", {});
    row("FEATNAME = \"*\"", {});
    row("TYPE = \"T*\"", {13, 16});
    row("FEATNAME != \"B*\" and TYPE = \"PT\"", {});
    // Empty cells are the text "": and a continuation line's TYPE is two blanks.
    row("X = \"\" and ROWNO > 9", {12, 13, 14, 15});
    row("TYPE = \"  \"", {14, 15});
    row("TYPE = \"\"", {3, 4, 5, 6, 7, 8, 9});
    // A number against a text: = and != compare the texts, the others are false.
    row("Y != 0 and TYPE = \"PT\"", {10, 11});
    row("Y < 1 and TYPE = \"PT\"", {10, 18});
    row("X < \"Z\"", {});
    row("TYPE > 1", {});
    // -9999999999 is no number in a cell, but a literal's text as written.
    row("X = -9999999999", {18});
    row("X < 0", {});
    // Arithmetic, precedence and unary minus.
    row("2 + 3 * Z = 3.5", {10});
    row("(2 + 3) * Z = 2.5", {10});
    row("-Z > 0.01", {11});
    row("- Z < -0.4", {10});
    row("--Z = 0.5", {10});
    row("X - Y - 1 = 54", {10});
    row("X / Y / 2 > -9", {10, 16}); // left to right: (52 / -3) / 2
    row("abs(Z) > 0.01", {10, 11, 12});
    row("abs(Z - 1) = 0.5", {10});
    // Division by zero, arithmetic on a text: no value, and a comparison with none is false, even
    // !=; `not` of such a comparison is true.
    row("X / Y < 0", {10});
    row("X / Y != 1 and TYPE = \"tg\"", {});
    row("not X / Y < 0 and TYPE = \"tg\"", {17});
    row("Y + 0 = Y and TYPE = \"PT\"", {10, 18});
    // A computed value has no text: = a text is false, != a text true.
    row("abs(Z) = \"0.5\"", {});
    row("abs(Z) != \"x\" and TYPE = \"PT\"", {10, 11, 18});
    // not > and > or, keywords and names in any case.
    row("TYPE = \"TXT\" or TYPE = \"TG\" and X > 1", {13});
    row("(TYPE = \"TXT\" or TYPE = \"TG\") and X > 0", {16});
    row("not TYPE = \"PT\" and FEATNAME = \"B*\"", {14});
    row("NOT (TYPE = \"PT\" Or TYPE = \"\") AnD rowno < 13", {1, 2, 12});
    row("x = 52 AND Type = \"PT\"", {10, 11});
    // ROWNO is a number and its decimal text.
    row("ROWNO > 16", {17, 18});
    row("ROWNO = \"17\"", {17});
    // A text literal arrives as UTF-8 and compares in the code page; "" is a quote.
    row("FEATNAME = \"\xC3\x84" "1\"", {17});
    row("FEATNAME = \"\xC3\x84*\"", {17});
    row("FEATNAME = \"a\"\"b\"", {});
    row("\"a\"\"b\" = \"a\"\"b\"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
}

void TestCondition::rowsItHoldsFor() {
    QFETCH(QString, condition);
    QFETCH(std::vector<int>, rows);
    const MeasurementTable table = LoadReport();
    QCOMPARE(table.RecordCount(), size_t(18));
    QCOMPARE(HoldingRowNumbers(table, Condition(condition.toStdString())), rows);
}

void TestCondition::refused_data() {
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("message");
    const auto row = [](const char* name, const char* condition, const char* message) {
        QTest::newRow(name) << QString::fromUtf8(condition) << QString::fromUtf8(message);
    };
    row("empty", "", "Leere Bedingung");
    row("blanks", "  \t ", "Leere Bedingung");
    row("unknown column", "XYZ > 1", "Unbekannte Spalte 'XYZ' an Stelle 1");
    row("unknown column later", "abs(Z) > 0.01 and XYZ = 1", "Unbekannte Spalte 'XYZ' an Stelle 19");
    row("no grid column", "RECORDTYPE = 16", "Unbekannte Spalte 'RECORDTYPE' an Stelle 1");
    row("ends early", "TYPE = \"PT\" and", "Unerwartetes Ende der Bedingung an Stelle 16");
    row("lone not", "not", "Unerwartetes Ende der Bedingung an Stelle 4");
    row("word after", "X > 1 Y", "Unerwartetes Wort 'Y' an Stelle 7");
    row("two operators", "X >> 1", "Unerwartetes Wort '>' an Stelle 4");
    row("stray character", "X ! 1", "Unerwartetes Wort '!' an Stelle 3");
    row("closing too many", "X > 1)", "Unerwartetes Wort ')' an Stelle 6");
    QTest::newRow("control character") << QString::fromLatin1("X < Y \0< Z", 10)
                                       << "Unerwartetes Wort '\\x00' an Stelle 7";
    row("line break in open text", "X = \"a\nb", "Nicht abgeschlossener Text '\"a\\x0Ab' an Stelle 5");
    row("abs without parenthesis", "abs Z > 1", "Unerwartetes Wort 'Z' an Stelle 5");
    row("characters not bytes", "FEATNAME = \"\xC3\x84\" and \xC3\x96 > 1", "Unerwartetes Wort '\xC3\x96' an Stelle 20");
    row("open parenthesis", "(X > 1", "Fehlende Klammer ')' zu '(' an Stelle 1");
    row("open abs", "X > 1 or abs(X > 1", "Fehlende Klammer ')' zu '(' an Stelle 13");
    row("open text", "TYPE = \"PT", "Nicht abgeschlossener Text '\"PT' an Stelle 8");
    row("open text after quote", "TYPE = \"P\"\"", "Nicht abgeschlossener Text '\"P\"\"' an Stelle 8");
    row("chained", "X < Y < Z", "Verketteter Vergleich '<' an Stelle 7");
    row("chained equal", "X = 1 = 2", "Verketteter Vergleich '=' an Stelle 7");
    row("number without exponent", "X > 1e", "Ungültige Zahl '1e' an Stelle 5");
    row("number with letters", "X > 12abc", "Ungültige Zahl '12abc' an Stelle 5");
    row("number too large", "X > 1e999", "Ungültige Zahl '1e999' an Stelle 5");
    row("two points", "X > 1.2.3", "Ungültige Zahl '1.2.3' an Stelle 5");
    row("value alone", "X", "Vergleich erwartet bei 'X' an Stelle 1");
    row("value and condition", "X + 1 and Y > 2", "Vergleich erwartet bei 'X' an Stelle 1");
    row("not of a value", "not Z", "Vergleich erwartet bei 'Z' an Stelle 5");
    row("condition in abs", "abs(X > 1) > 0", "Wert erwartet bei 'X' an Stelle 5");
    row("condition in arithmetic", "(X > 1) + 2 > 0", "Wert erwartet bei 'X' an Stelle 2");
    // Any text stays within the stack: deep nesting and long chains are refused, not recursed.
    const std::string deep = std::string(100000, '(') + "X > 1";
    QTest::newRow("nested too deep") << QString::fromStdString(deep) << "Zu tief geschachtelt bei '(' an Stelle 201";
    QTest::newRow("minus too deep") << QString::fromStdString("X = " + std::string(100000, '-') + "1")
                                    << "Zu tief geschachtelt bei '-' an Stelle 205";
    std::string chain = "X = 1";
    for (int k = 0; k < 2000; ++k)
        chain += " or X = 1";
    QTest::newRow("chain too long") << QString::fromStdString(chain) << "Zu tief geschachtelt bei 'X' an Stelle 1";
}

void TestCondition::refused() {
    QFETCH(QString, condition);
    QFETCH(QString, message);
    try {
        Condition refusedCondition(condition.toStdString());
        QFAIL("the condition was read");
    } catch (const ConditionError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

// Many blocks on several threads give the rows one test per row gives, in line order.
void TestCondition::matchingRowsInBlocksKeepLineOrder() {
    std::string report;
    for (int line = 0; line < 300000; ++line)
        report += (line % 7 == 0 ? "CIR,C" : "PT,P") + std::to_string(line) + "," + std::to_string(line % 1000) +
                  (line % 5 == 0 ? ",x\n" : ",1.5\n");
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::move(report)));
    table.SetFilter("PT");
    const Condition condition("X >= 990 or Y = \"x\" and FEATNAME = \"P1*\"");
    std::vector<uint32_t> expected;
    for (size_t r = 0; r < table.RecordCount(); ++r)
        if (condition.Holds(table.Record(r))) expected.push_back(uint32_t(table.Record(r).RowNo() - 1));
    QVERIFY(expected.size() > 1000);
    for (unsigned threads : {1u, 2u, 3u})
        QCOMPARE(condition.MatchingRows(table, threads), expected);

    LoadProgress cancelled;
    cancelled.RequestCancel();
    QVERIFY_THROWS_EXCEPTION(LoadCancelled, condition.MatchingRows(table, 2, &cancelled));
}

// The table shows the condition's rows as it shows a filter's, until the next filter.
void TestCondition::narrowedTableShowsOnlyMatchingRows() {
    MeasurementTable table = LoadReport();
    table.SetFilter("PT");
    table.ShowOnly(Condition("abs(Z) > 0.01").MatchingRows(table));
    QVERIFY(table.Filtered());
    QCOMPARE(table.RecordCount(), size_t(2));
    QCOMPARE(table.Record(1).RowNo(), 11);
    QCOMPARE(table.FilledColumnCounts()[0], size_t(2));
    QCOMPARE(table.FilledColumnCounts()[MeasurementTable::FeatNameField + 1], size_t(2)); // X
    QVERIFY(!table.Locate(18));
    QVERIFY(table.Locate(11));
    QVERIFY(!table.AppendFileBytes("PT,B11,1,1,1\n"));
    table.SetFilter("");
    QVERIFY(!table.Filtered());
    QCOMPARE(table.RecordCount(), size_t(18));
}

// A new condition or filter replaces a narrowing: the rows come from what the filter shows, not
// from what the table shows now.
void TestCondition::rowsWhereTestsWhatTheFilterShows_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<std::vector<int>>("rows");
    QTest::newRow("no filter") << "" << "abs(Z) > 0.01" << std::vector<int>{10, 11, 12};
    QTest::newRow("a keyword") << "PT" << "abs(Z) > 0.01" << std::vector<int>{10, 11};
    QTest::newRow("begins with, other types") << "T*" << "ROWNO > 0" << std::vector<int>{13, 16};
    QTest::newRow("a type of no keyword") << "tg" << "X = 7" << std::vector<int>{17};
    QTest::newRow("nothing shown") << "CYL" << "ROWNO > 0" << std::vector<int>{};
}

void TestCondition::rowsWhereTestsWhatTheFilterShows() {
    QFETCH(QString, filter);
    QFETCH(QString, condition);
    QFETCH(std::vector<int>, rows);
    MeasurementTable table = LoadReport();
    table.SetFilter("CIR");
    table.ShowOnly({11}); // not a row the filter shows: the test ignores the narrowing
    const Condition test(condition.toStdString());
    for (const unsigned threads : {1u, 2u}) {
        std::vector<int> found;
        for (const uint32_t row : table.RowsWhere(filter.toStdString(), test, threads))
            found.push_back(int(row) + 1);
        QCOMPARE(found, rows);
    }
    table.SetFilterShowingOnly(filter.toStdString(), table.RowsWhere(filter.toStdString(), test));
    QCOMPARE(table.Filter(), filter.toStdString());
    QVERIFY(table.Narrowed());
    QCOMPARE(HoldingRowNumbers(table, Condition("ROWNO > 0")), rows);
    LoadProgress cancelled;
    cancelled.RequestCancel();
    QVERIFY_THROWS_EXCEPTION(LoadCancelled, table.RowsWhere(filter.toStdString(), test, 2, &cancelled));
}

// Given its test, a narrowed table goes on when its file grows: new rows show when the filter shows
// them and the test holds, a last line split again included.
void TestCondition::narrowedTableFollowsByItsTest() {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::string("PT,A,1\nPT,B,5\nCIR,C,9\nPT,D,2")));
    const Condition test("X > 1.5");
    table.SetFilterShowingOnly("PT", table.RowsWhere("PT", test));
    QCOMPARE(HoldingRowNumbers(table, Condition("ROWNO > 0")), (std::vector<int>{2, 4}));
    QVERIFY(!table.AppendFileBytes("0\n"));
    QVERIFY(table.AppendFileBytes("0\nPT,E,0\nPT,F,7\nCIR,G,8\nPT,H,", ',', UINT64_MAX, &test));
    // D's X is 20 now; H has no X yet.
    QCOMPARE(HoldingRowNumbers(table, Condition("ROWNO > 0")), (std::vector<int>{2, 4, 6}));
    QVERIFY(table.AppendFileBytes("3,1\n", ',', UINT64_MAX, &test));
    QCOMPARE(HoldingRowNumbers(table, Condition("ROWNO > 0")), (std::vector<int>{2, 4, 6, 8}));
    QCOMPARE(table.FilledColumnCounts()[0], size_t(0)); // all within the first nine lines
}

// The title menu's conditions read back to the value of the cell they were made from.
void TestCondition::quickConditions_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("test");
    QTest::addColumn<QString>("text"); // empty: none offered
    QTest::addColumn<std::vector<int>>("rows");
    const auto test = [](QuickTest t) { return int(t); };
    QTest::newRow("equal, by value") << "X" << 11 << test(QuickTest::Equal) << "X = 52" << std::vector<int>{1, 10, 11};
    QTest::newRow("equal, a text") << "FEATNAME" << 16 << test(QuickTest::Equal) << "FEATNAME = \"POS_B4\""
                                   << std::vector<int>{16};
    QTest::newRow("equal, a text out of the code page")
        << "FEATNAME" << 17 << test(QuickTest::Equal) << "FEATNAME = \"\u00C41\"" << std::vector<int>{17};
    QTest::newRow("not equal, a power of ten") << "Y" << 12 << test(QuickTest::NotEqual) << "Y != 0.001"
                                                << std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18};
    QTest::newRow("greater, negative") << "Y" << 10 << test(QuickTest::Greater) << "Y > -3"
                                       << std::vector<int>{12, 16, 17, 18};
    QTest::newRow("less") << "Z" << 10 << test(QuickTest::Less) << "Z < 0.5" << std::vector<int>{11, 12, 18};
    QTest::newRow("greater on a text") << "FEATNAME" << 10 << test(QuickTest::Greater) << "" << std::vector<int>{};
    QTest::newRow("between") << "X" << 16 << test(QuickTest::Between) << "X >= 0.0671 and X <= " << std::vector<int>{};
    QTest::newRow("not empty") << "Z" << 10 << test(QuickTest::NotEmpty) << "Z != \"\""
                               << std::vector<int>{10, 11, 12, 18};
    QTest::newRow("equal to an empty cell") << "Z" << 13 << test(QuickTest::Equal) << "Z = \"\""
                                            << std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17};
}

void TestCondition::quickConditions() {
    QFETCH(QString, column);
    QFETCH(int, line);
    QFETCH(int, test);
    QFETCH(QString, text);
    QFETCH(std::vector<int>, rows);
    const MeasurementTable table = LoadReport();
    int field = 0;
    while (MeasurementTable::FieldDefs[size_t(field)].name != column.toStdString())
        ++field;
    const std::optional<std::string> made =
        QuickCondition(column.toStdString(), table.Row(size_t(line - 1)).Text(field), QuickTest(test));
    QCOMPARE(QString::fromStdString(made.value_or("")), text);
    if (!made || QuickTest(test) == QuickTest::Between) return;
    QCOMPARE(HoldingRowNumbers(table, Condition(*made)), rows);
    QCOMPARE(BothConditions("", *made), *made);
    QCOMPARE(HoldingRowNumbers(table, Condition(BothConditions("ROWNO > 10 or ROWNO = 1", *made))),
             [&] {
                 std::vector<int> both;
                 for (const int row : rows)
                     if (row > 10 || row == 1) both.push_back(row);
                 return both;
             }());
}

// Ticking several types is a condition that holds for a row whose TYPE matches any of them as
// the type box would, "begins with" included.
void TestCondition::severalTypes() {
    const MeasurementTable table = LoadReport();
    QCOMPARE(AnyOfTypes({}), std::string());
    const std::string condition = AnyOfTypes({"CIR", "T*", "a\"b"});
    QCOMPARE(condition, std::string(R"(TYPE = "CIR" or TYPE = "T*" or TYPE = "a""b")"));
    QCOMPARE(HoldingRowNumbers(table, Condition(condition)), (std::vector<int>{12, 13, 16}));
    QCOMPARE(HoldingRowNumbers(table, Condition(AnyOfTypes({"tg", "PT"}))), (std::vector<int>{10, 11, 17, 18}));
}

QTEST_APPLESS_MAIN(TestCondition)
#include "tst_condition.moc"
