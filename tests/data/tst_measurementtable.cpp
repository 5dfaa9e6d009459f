/*
 * Checks MeasurementTable end to end. Bytes go in through LoadFromBytes or LoadFromFile, and the
 * rows come back through Record, Row and Text. RowText turns each row into a
 * "ROWNO|RECORDTYPE|values" string, which is compared with an expected list. The tests pin the
 * field schema, how values are split, trimmed and cut, and how a TXT line's count puts the
 * following lines into a text block of record type 16. They also pin that UTF-8 and UTF-16 input
 * give the same rows as 8-bit text, that a failed or refused load leaves the shown rows alone, and
 * that the filter, Locate and FilledColumnCounts agree with the rows shown.
 */
#include "LoadError.h"
#include "MeasurementTable.h"
#include "RandomReport.h"
#include "Windows1252.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kiv;

namespace {

// "ROWNO|RECORDTYPE|TYPE|FEATNAME|..." of a row, trailing empty values left off.
QString RowText(const RowView& row) {
    // RowNo and RecordType come first, then each text field from TYPE to LastTextField, converted
    // from Windows-1252 to UTF-8 so that expected strings can be written as ordinary QString
    // literals.
    QStringList parts{QString::number(row.RowNo()), QString::number(row.RecordType())};
    for (int f = MeasurementTable::TypeField; f <= MeasurementTable::LastTextField; ++f)
        parts << QString::fromStdString(Windows1252ToUtf8(row.Text(f)));
    // Only trailing empty values are dropped; the two numbers stay, so a row without values reads
    // like "7|-1".
    while (parts.size() > 2 && parts.back().isEmpty())
        parts.removeLast();
    return parts.join('|');
}

using FieldCounts = QMap<int, int>; // field -> count; fields not named count 0

QStringList Shown(const MeasurementTable& table) {
    QStringList rows;
    for (size_t i = 0; i < table.RecordCount(); ++i)
        rows << RowText(table.Record(i));
    return rows;
}

void Load(MeasurementTable& table, const QByteArray& bytes) {
    // The size is passed along with the data, so the view is not cut short at an embedded NUL
    // byte.
    table.LoadFromBytes(ByteBuffer(std::string_view(bytes.constData(), bytes.size())));
}

// Covers a keyword with a -C suffix, a TXT count of 2 that makes the next two lines a text block,
// blanks around values, a trailing comma, an empty line and a lower-case keyword, which gets
// record type -1.
const QByteArray WorkedExample = "PT,P1,10.0,20.0,5.0\r\n"
                                 "CIR-C,C1,1.0,2.0,0.0,0,0,1,,,,,,,,,,,,12.5\r\n"
                                 "TXT,T1,,,,,,,,2\r\n"
                                 "First remark, continued\r\n"
                                 ",second remark\r\n"
                                 " PLN , E1 ,1.5,2.5,3.5,\r\n"
                                 "\r\n"
                                 "pt,P2\r\n";

// The filled columns of the shown rows, counted the slow way: every shown row past the first nine
// lines, every field read.
MeasurementTable::FilledCounts CountedByReading(const MeasurementTable& table) {
    MeasurementTable::FilledCounts counts{};
    for (size_t i = 0; i < table.RecordCount(); ++i) {
        const RowView row = table.Record(i);
        // Rows numbered below HeaderRowLimit are the header lines and are left out of every count.
        if (row.RowNo() < HeaderRowLimit) continue;
        // counts[0] is the number of counted rows; counts[f] is the number of those rows whose
        // field f is not empty.
        ++counts[0];
        for (int f = MeasurementTable::TypeField; f <= MeasurementTable::LastTextField; ++f)
            counts[size_t(f)] += !row.Text(f).empty();
    }
    return counts;
}

// A line holding the given values at their fields (1 TYPE .. 27 k2), empty values between.
QByteArray Fields(std::initializer_list<std::pair<int, const char*>> values) {
    QList<QByteArray> line;
    for (const auto& [field, value] : values) {
        // Padding makes a value given for field f the f-th value of the line; e.g. {{1, "TXT"},
        // {10, "2"}} joins ten values into "TXT,,,,,,,,,2" followed by CRLF, which is a TXT line
        // with a count of 2.
        while (line.size() < field)
            line << QByteArray();
        line[field - 1] = value;
    }
    return line.join(',') + "\r\n";
}

// Nine header lines with values only they hold (RAD, MSTNAME), then a point, a text block whose
// lines have an empty TYPE and a TYPE of no keyword, a row of no keyword, an empty line and a row
// of empty values.
QByteArray FilledFixture() {
    // The header lines are rows 1 to 9, so the counted rows are 10 (PT) to 17. The TXT on row 11
    // counts 2, so row 12 ("second", empty TYPE) and row 13 ("abc") form its text block.
    QByteArray bytes;
    for (int n = 1; n <= 9; ++n)
        bytes += Fields({{1, "SET"}, {2, "H"}, {20, "radius"}, {22, n == 5 ? "master" : ""}});
    bytes += Fields({{1, "PT"}, {2, "P1"}, {3, "1"}, {4, "2"}, {5, "3"}});
    bytes += Fields({{1, "TXT"}, {2, "T"}, {10, "2"}});
    bytes += Fields({{2, "second"}});
    bytes += Fields({{1, "abc"}, {27, "k2"}});
    bytes += Fields({{1, "zz"}, {3, "5"}});
    bytes += Fields({{1, "PLN"}, {2, "E1"}, {16, "top"}});
    bytes += "\r\n";
    // The empty line (row 16) counts only as a row; the PT line of empty values (row 17) counts as
    // a row with a filled TYPE and nothing else.
    bytes += Fields({{1, "PT"}, {26, ""}});
    return bytes;
}

} // namespace

class TestMeasurementTable : public QObject {
    Q_OBJECT
  private slots:
    void schema();
    void workedExample();
    void load_data();
    void load();
    void continuationTypeIsTwoBlanks();
    void valuesAreCutTo100Bytes();
    void utf16AndAnsiGiveTheSameRows();
    void failedLoadKeepsRows();
    void rowsPastTheLimitNameIt_data();
    void rowsPastTheLimitNameIt();
    void loadReplacesRows();
    void filter_data();
    void filter();
    void filterSurvivesLoadAndEmpty();
    void locate();
    void filledColumnCounts_data();
    void filledColumnCounts();
    void filledColumnCountsOfRandomReports();
};

void TestMeasurementTable::schema() {
    QStringList names;
    // The joined names check both the order of the columns and that ROWNO and RECORDTYPE frame the
    // 27 text fields.
    for (const auto& def : MeasurementTable::FieldDefs)
        names << QString::fromLatin1(def.name.data(), qsizetype(def.name.size()));
    QCOMPARE(names.join(','),
             QString("ROWNO,TYPE,FEATNAME,X,Y,Z,i,j,k,ATTR1,VAR1,VAR2,i1,j1,k1,ORIENT,TOLNAME,"
                     "LAYER,THICK,ZGS,RAD,TXTNAME,MSTNAME,FLANGERADIUS,FLANGEHEIGHT,i2,j2,k2,"
                     "RECORDTYPE"));
    QCOMPARE(MeasurementTable::FieldDefs[0].type, FieldType::Integer);
    QCOMPARE(MeasurementTable::FieldDefs[28].type, FieldType::Integer);
    for (int f = 1; f <= 27; ++f) {
        QCOMPARE(MeasurementTable::FieldDefs[f].type, FieldType::String);
        QCOMPARE(MeasurementTable::FieldDefs[f].size, 100);
        // Every text field is a visible string of size 100; ROWNO is shown and RECORDTYPE is not.
        QVERIFY(MeasurementTable::IsFieldVisible(f));
    }
    QVERIFY(MeasurementTable::IsFieldVisible(0));
    QVERIFY(!MeasurementTable::IsFieldVisible(28));
}

void TestMeasurementTable::workedExample() {
    MeasurementTable table;
    Load(table, WorkedExample);
    // Record types: PT 0, CIR-C 3, PLN 8, and 16 for TXT and both lines of its block; the empty
    // line and "pt" get -1. Inside the block, the line with an empty first value gets TYPE "  ".
    QCOMPARE(Shown(table), (QStringList{
                               "1|0|PT|P1|10.0|20.0|5.0",
                               "2|3|CIR-C|C1|1.0|2.0|0.0|0|0|1||||||||||||12.5",
                               "3|16|TXT|T1||||||||2",
                               "4|16|First remark|continued",
                               "5|16|  |second remark",
                               "6|8|PLN|E1|1.5|2.5|3.5",
                               "7|-1",
                               "8|-1|pt|P2",
                           }));
    QCOMPARE(table.RecNo(), size_t(0));
}

void TestMeasurementTable::load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // Thirty values keep the first 27 (TYPE to k2); the values 27, 28 and 29 after them are
    // dropped.
    QTest::newRow("30 values keep 27")
        << QByteArray("PT,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29")
        << QStringList{"1|0|PT|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26"};
    // With exactly 28 values the surplus one is dropped, and TYPE SLT still gives record type 4.
    QTest::newRow("28 values keep type")
        << QByteArray("SLT,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27")
        << QStringList{"1|4|SLT|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|26"};
    // Here x is the ninth value, not the tenth, so it is no count and the PT after it keeps type
    // 0.
    QTest::newRow("nine values announce nothing")
        << QByteArray("TXT,,,,,,,,x\nPT") << QStringList{"1|16|TXT||||||||x", "2|0|PT"};
    // Empty, non-numeric, negative and decimal counts start no block; the next line is a PT of
    // type 0.
    QTest::newRow("empty count") << QByteArray("TXT,,,,,,,,,\nPT") << QStringList{"1|16|TXT", "2|0|PT"};
    QTest::newRow("non-numeric count")
        << QByteArray("TXT,,,,,,,,,two\nPT") << QStringList{"1|16|TXT|||||||||two", "2|0|PT"};
    QTest::newRow("negative count") << QByteArray("TXT,,,,,,,,,-3\nPT")
                                    << QStringList{"1|16|TXT|||||||||-3", "2|0|PT"};
    QTest::newRow("decimal count") << QByteArray("TXT,,,,,,,,,1.0\nPT")
                                   << QStringList{"1|16|TXT|||||||||1.0", "2|0|PT"};
    // A $ prefix marks hex, so $2 counts two lines: PT and CIR become block lines of type 16, and
    // the PLN after them keeps 8.
    QTest::newRow("hex count") << QByteArray("TXT,,,,,,,,,$2\nPT\nCIR\nPLN")
                               << QStringList{"1|16|TXT|||||||||$2", "2|16|PT", "3|16|CIR", "4|8|PLN"};
    // Only TXT spelled exactly like this starts a block. TXT-C has record type 16 itself, yet the
    // PT after it stays 0, and lower-case txt is no keyword at all.
    QTest::newRow("TXT-C announces nothing")
        << QByteArray("TXT-C,,,,,,,,,2\nPT") << QStringList{"1|16|TXT-C|||||||||2", "2|0|PT"};
    QTest::newRow("lower-case txt announces nothing")
        << QByteArray("txt,,,,,,,,,2\nPT") << QStringList{"1|-1|txt|||||||||2", "2|0|PT"};
    // A TXT line inside a block starts a new count: its count of 1 covers b, after which PT is 0
    // and c has no keyword.
    QTest::newRow("nested TXT replaces the count")
        << QByteArray("TXT,,,,,,,,,5\na\nTXT,,,,,,,,,1\nb\nPT\nc")
        << QStringList{"1|16|TXT|||||||||5", "2|16|a", "3|16|TXT|||||||||1", "4|16|b", "5|0|PT", "6|-1|c"};
    // A block line keeps its own TYPE text but takes type 16 instead of CIR-C's 3.
    QTest::newRow("continuation with a keyword keeps it")
        << QByteArray("TXT,,,,,,,,,1\nCIR-C,C1") << QStringList{"1|16|TXT|||||||||1", "2|16|CIR-C|C1"};
    // A count past the end of the file ends the block together with the file, without an error.
    QTest::newRow("count beyond the file")
        << QByteArray("TXT,,,,,,,,,100\nx") << QStringList{"1|16|TXT|||||||||100", "2|16|x"};
    // Lines made only of separators give rows whose values are all empty.
    QTest::newRow("separators only") << QByteArray(",,,\n,") << QStringList{"1|-1", "2|-1"};
    QTest::newRow("inner tab kept") << QByteArray("PT,a\tb") << QStringList{"1|0|PT|a\tb"};
}

void TestMeasurementTable::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    MeasurementTable table;
    Load(table, bytes);
    QCOMPARE(Shown(table), rows);
    // The current record is npos when nothing is shown and the first row otherwise.
    QCOMPARE(table.RecNo(), rows.isEmpty() ? MeasurementTable::npos : size_t(0));
}

void TestMeasurementTable::continuationTypeIsTwoBlanks() {
    MeasurementTable table;
    // The lines are: TXT with a count of 3, an empty line, ",x", "  ,y" and ",z". The three lines
    // after TXT form the block and the fourth is outside it.
    Load(table, "TXT,,,,,,,,,3\n\n,x\n  ,y\n,z");
    // Even an empty line inside a block gets the two-blank TYPE.
    QCOMPARE(table.Record(1).Text(MeasurementTable::TypeField), std::string_view("  "));
    QCOMPARE(table.Record(2).Text(MeasurementTable::TypeField), std::string_view("  "));
    QCOMPARE(table.Record(2).Text(MeasurementTable::FeatNameField), std::string_view("x"));
    QCOMPARE(table.Record(3).Text(MeasurementTable::TypeField), std::string_view("  "));
    // Outside a block an empty first value stays empty.
    QCOMPARE(table.Record(4).Text(MeasurementTable::TypeField), std::string_view(""));
    QCOMPARE(table.Record(4).RecordType(), -1);
}

void TestMeasurementTable::valuesAreCutTo100Bytes() {
    MeasurementTable table;
    const QByteArray ascii(150, 'a');
    // 120 characters U+00E4 take 240 bytes in UTF-8 but one byte each in Windows-1252, so the
    // expected 100 bytes of E4 show that the cut is made after decoding, in code-page bytes.
    const QByteArray umlauts = QString(120, QChar(0xE4)).toUtf8();
    Load(table, "\xEF\xBB\xBFPT," + ascii + "," + umlauts + ",x");
    QCOMPARE(table.Record(0).Text(2), std::string_view(ascii.constData(), 100));
    QCOMPARE(table.Record(0).Text(3), std::string(100, '\xE4'));
    QCOMPARE(table.Record(0).Text(4), std::string_view("x"));
}

void TestMeasurementTable::utf16AndAnsiGiveTheSameRows() {
    MeasurementTable ansi, utf8, utf16;
    Load(ansi, WorkedExample);
    Load(utf8, "\xEF\xBB\xBF" + WorkedExample);
    QByteArray wide("\xFF\xFE", 2);
    // The mark FF FE plus a zero byte after each ASCII byte is the UTF-16 little-endian form of
    // the example.
    for (char c : WorkedExample)
        wide += QByteArray(1, c) + QByteArray(1, '\0');
    Load(utf16, wide);
    QCOMPARE(Shown(utf8), Shown(ansi));
    QCOMPARE(Shown(utf16), Shown(ansi));
}

void TestMeasurementTable::failedLoadKeepsRows() {
    MeasurementTable table;
    Load(table, WorkedExample);
    const QStringList before = Shown(table);
    // A UTF-16 mark with a single byte after it cannot be decoded; the literal is split so that A
    // is not read as part of the \xFE escape.
    QVERIFY_THROWS_EXCEPTION(LoadError, Load(table, QByteArray("\xFF\xFE"
                                                               "A")));
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(LoadError, table.LoadFromFile(dir.filePath("gone.csv").toStdString()));
    QCOMPARE(Shown(table), before);
}

// A table takes at most as many rows as ROWNO counts (2^31 - 1), or fewer when asked: a file of
// more is refused with the limit, counted before the rows are joined, whether one chunk of the
// text or all of them together pass it; the rows stay as they were.
void TestMeasurementTable::rowsPastTheLimitNameIt_data() {
    // maxRows sets the limit, chunkBytes sets the size of the pieces the text is split into for
    // the two threads, and said holds the expected end of the message.
    QTest::addColumn<uint64_t>("maxRows");
    QTest::addColumn<size_t>("chunkBytes");
    QTest::addColumn<QString>("said"); // empty: loaded
    // Each line is 6 or 7 bytes, so a 16-byte chunk holds about two lines, fewer than 5. Only the
    // sum passes the limit, and the message names all 12 rows; with chunkBytes 0 the message says
    // only "more than 5".
    QTest::newRow("one chunk past it") << uint64_t(5) << size_t(0)
                                       << "hat mehr als 5 Zeilen; Kiv Viewer zeigt höchstens 5 Zeilen.";
    QTest::newRow("chunks together past it") << uint64_t(5) << size_t(16)
                                             << "hat 12 Zeilen; Kiv Viewer zeigt höchstens 5 Zeilen.";
    QTest::newRow("at the limit") << uint64_t(12) << size_t(16) << QString();
    // A limit past ROWNO's range is ROWNO's.
    QTest::newRow("past what ROWNO counts") << (uint64_t(1) << 40) << size_t(0) << QString();
}

void TestMeasurementTable::rowsPastTheLimitNameIt() {
    QFETCH(uint64_t, maxRows);
    QFETCH(size_t, chunkBytes);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QFile f(dir.filePath("rows.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (int row = 1; row <= 12; ++row)
        f.write("PT," + QByteArray::number(row) + "\r\n");
    f.close();
    MeasurementTable table;
    Load(table, WorkedExample);
    const QStringList before = Shown(table);
    LoadOptions options;
    options.threads = 2;
    options.chunkBytes = chunkBytes;
    options.maxRows = maxRows;
    try {
        table.LoadFromFile(f.fileName().toStdString(), ',', nullptr, options);
        QVERIFY2(said.isEmpty(), "loaded past the limit");
        QCOMPARE(table.TotalRowCount(), size_t(12));
    } catch (const LoadError& e) {
        const QString text = QString::fromUtf8(e.what());
        // The message must start with "Datei " and the path and end with the expected sentence;
        // Cause tells this refusal apart from other load errors.
        QVERIFY2(!said.isEmpty() && text.startsWith("Datei " + f.fileName()) && text.endsWith(said), e.what());
        QCOMPARE(e.Cause(), LoadError::Reason::TooBig);
        QCOMPARE(Shown(table), before);
    }
}

void TestMeasurementTable::loadReplacesRows() {
    QTemporaryDir dir;
    QFile f(dir.filePath("r.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(WorkedExample);
    f.close();
    MeasurementTable table;
    // Loading the same file twice replaces the rows instead of adding to them: 8 rows, not 16.
    table.LoadFromFile(f.fileName().toStdString());
    table.LoadFromFile(f.fileName().toStdString());
    QCOMPARE(table.RecordCount(), size_t(8));
    table.EmptyDataSet();
    QCOMPARE(table.RecordCount(), size_t(0));
    QCOMPARE(table.RecNo(), MeasurementTable::npos);
}

void TestMeasurementTable::filter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("rowNos");
    // The rows are: 1 TOL, 2 TOL-C, 3 PT, 4 PLN, 5 TXT with count 2, 6 an empty line and 7 "*"
    // inside its block, 8 "*", 9 O'B, 10 the byte C4, 11 a lone comma.
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("exact") << QString("TOL") << QList<int>{1};
    QTest::newRow("prefix") << QString("TOL*") << QList<int>{1, 2};
    QTest::newRow("prefix P") << QString("P*") << QList<int>{3, 4};
    QTest::newRow("case matters") << QString("tol") << QList<int>{};
    // A trailing asterisk means a prefix only after other text; on its own it matches the TYPE "*"
    // of rows 7 and 8.
    QTest::newRow("asterisk alone is literal") << QString("*") << QList<int>{7, 8};
    QTest::newRow("leading blank matches nothing") << QString(" TOL") << QList<int>{};
    QTest::newRow("two blanks") << QString("  ") << QList<int>{6};
    QTest::newRow("quote matches quote") << QString("O'B") << QList<int>{9};
    // Filter text is compared as plain text, so quotes and operators inside it match nothing here.
    QTest::newRow("quote expression text is no expression") << QString("x' OR TYPE <> '") << QList<int>{};
    // The UTF-8 filter must match row 10's single byte C4, so it goes through the code page before
    // it is compared.
    QTest::newRow("umlaut through the code page") << QString::fromUtf8("\xC3\x84") << QList<int>{10};
    QTest::newRow("cleared shows all") << QString() << all;
}

void TestMeasurementTable::filter() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, rowNos);
    MeasurementTable table;
    Load(table, "TOL,a\nTOL-C,b\nPT\nPLN\nTXT,,,,,,,,,2\n\n*\n*\nO'B\n\xC4\n,");
    table.SetFilter(filter.toStdString());
    QList<int> shown;
    for (size_t i = 0; i < table.RecordCount(); ++i)
        shown << table.Record(i).RowNo();
    QCOMPARE(shown, rowNos);
    // Setting a filter makes the first shown row current, or no row when nothing is shown.
    QCOMPARE(table.RecNo(), rowNos.isEmpty() ? MeasurementTable::npos : size_t(0));
}

void TestMeasurementTable::filterSurvivesLoadAndEmpty() {
    MeasurementTable table;
    // A filter set on the empty table applies to the next load, and EmptyDataSet keeps it.
    table.SetFilter("PLN");
    Load(table, WorkedExample);
    QCOMPARE(Shown(table), QStringList{"6|8|PLN|E1|1.5|2.5|3.5"});
    QCOMPARE(table.RecNo(), size_t(0));
    table.EmptyDataSet();
    QVERIFY(table.Filtered());
    Load(table, "PT\nPLN,x\nPLN,y");
    QCOMPARE(Shown(table), (QStringList{"2|8|PLN|x", "3|8|PLN|y"}));
    table.SetFilter("");
    QCOMPARE(table.RecordCount(), size_t(3));
}

void TestMeasurementTable::locate() {
    MeasurementTable table;
    Load(table, WorkedExample);
    table.SetFilter("P*");
    // Locate takes a ROWNO, not an index: row 6 (PLN) is shown under P*, row 2 (CIR-C) is hidden,
    // and 0 and 99 are no rows.
    QVERIFY(table.Locate(6));
    QCOMPARE(table.Record(table.RecNo()).RowNo(), 6);
    QVERIFY(!table.Locate(2));
    QVERIFY(!table.Locate(0));
    QVERIFY(!table.Locate(99));
}

void TestMeasurementTable::filledColumnCounts_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<FieldCounts>("expected");
    // Rows 10 to 17 give 8 rows, 7 of them with a TYPE. FEATNAME is filled by P1, T, second and
    // E1, and X by 1 and 5. Y and Z come from the PT, 10 from the TXT count, 16 from "top" and 27
    // from "k2"; the header lines' RAD and MSTNAME count nowhere.
    QTest::newRow("all rows") << QString() << FieldCounts{{0, 8}, {1, 7},  {2, 4},  {3, 2}, {4, 1},
                                                          {5, 1}, {10, 1}, {16, 1}, {27, 1}};
    QTest::newRow("a keyword") << QString("PT")
                               << FieldCounts{{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    QTest::newRow("a prefix") << QString("P*")
                              << FieldCounts{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {16, 1}};
    QTest::newRow("no keyword") << QString("zz") << FieldCounts{{0, 1}, {1, 1}, {3, 1}};
    // abc is the second block line and is kept under its own TYPE.
    QTest::newRow("text-block line") << QString("abc") << FieldCounts{{0, 1}, {1, 1}, {27, 1}};
    QTest::newRow("continuation TYPE") << QString("  ") << FieldCounts{{0, 1}, {1, 1}, {2, 1}};
    QTest::newRow("header lines only") << QString("SET") << FieldCounts{};
    QTest::newRow("nothing shown") << QString("CYL") << FieldCounts{};
}

// Values only the first nine lines hold stand in no column; the counts follow the filter.
void TestMeasurementTable::filledColumnCounts() {
    QFETCH(QString, filter);
    QFETCH(FieldCounts, expected);
    MeasurementTable table;
    table.SetFilter(filter.toStdString());
    Load(table, FilledFixture());
    MeasurementTable::FilledCounts wanted{};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        wanted[size_t(it.key())] = size_t(it.value());
    QCOMPARE(table.FilledColumnCounts(), wanted);
    QCOMPARE(CountedByReading(table), wanted);
    // The same after the filter is set on the loaded rows, and back to all rows.
    MeasurementTable loaded;
    Load(loaded, FilledFixture());
    loaded.SetFilter(filter.toStdString());
    QCOMPARE(loaded.FilledColumnCounts(), wanted);
    loaded.SetFilter("");
    QCOMPARE(loaded.FilledColumnCounts(), CountedByReading(loaded));
    loaded.EmptyDataSet();
    QCOMPARE(loaded.FilledColumnCounts(), MeasurementTable::FilledCounts{});
}

// Text blocks across chunks, rows of no keyword and surplus values, on several threads: the counts
// the load and the filter keep equal those read from the shown rows.
void TestMeasurementTable::filledColumnCountsOfRandomReports() {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        const std::string bytes = kivtest::RandomReport(seed).ManyLines(600);
        MeasurementTable table;
        table.LoadFromBytes(ByteBuffer(bytes), ',', nullptr, LoadOptions{.threads = 3, .chunkBytes = 2048});
        for (const char* filter : {"", "PT", "P*", "TXT", "TXT*", "  ", "x", "12.5", "-C*"}) {
            table.SetFilter(filter);
            QCOMPARE(table.FilledColumnCounts(), CountedByReading(table));
        }
    }
}

QTEST_APPLESS_MAIN(TestMeasurementTable)
#include "tst_measurementtable.moc"
