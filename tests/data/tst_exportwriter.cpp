/*
 * Tests the delimited export by loading tables from report bytes with the helpers below. It writes
 * them to a string through WriteDelimited's piece callback, or to disk through ExportDelimited.
 * Results are compared with exact bytes, with the table's own cells, or with what python3's csv
 * module reads back. Data-driven cases cover quoting and line breaks per delimiter, runs of
 * neighbouring fields, the formula guard and row walking. The file tests check that refusal,
 * cancelling, a device, a missing or read-only folder, or a file size limit leave the target and
 * its folder's entries as they were.
 */
#include "ExportWriter.h"
#include "MeasurementTable.h"
#include "Windows1252.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace kiv;

// Registering Delimited lets it serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(kiv::Delimited)

namespace {

// Values that need quoting by either rule: quotes, a tab; Windows-1252 letters ä (E4),
// Ø (D8), € (80); empty values; text-block lines.
const std::string_view Tricky = "PROG,Geh\xE4use \xD8"
                                "12\r\n"
                                "DATE,15.12.2026\r\n"
                                "\r\n"
                                "TXT,T1,,,,,,,,2\r\n"
                                "First \"remark\", continued\r\n"
                                ",second\tremark\r\n"
                                "PT,P1,1.5,,3\r\n"
                                "CIR,K\"7,12.5,20,30\r\n"
                                "PT,P\t2,-4,5,6\r\n"
                                "CIR,K8,1,2,3,0,0,1,,4\r\n"
                                "PLN,E1,\x80"
                                "1,2\r\n"
                                "TOL,\",0.1\r\n";

// The filter is set before the bytes are loaded, so a filtered table comes back ready to export.
MeasurementTable Load(std::string_view bytes, const char* filter = "") {
    MeasurementTable table;
    table.SetFilter(filter);
    table.LoadFromBytes(ByteBuffer(bytes));
    return table;
}

// Each piece the writer hands to the callback is appended in order, so the string holds the whole
// file's bytes without touching the disk.
std::string Write(const MeasurementTable& table, const ExportRows& rows, const DelimitedFormat& format,
                  const ExportColumns& columns = ExportColumns::All()) {
    std::string out;
    WriteDelimited(table, rows, columns, format, [&](std::string_view piece) { out += piece; });
    return out;
}

// What a standard CSV reader makes of the file: python3's csv module, rows of strings.
QList<QStringList> ReadBack(const QString& path, Delimited delimiter) {
    // The file is opened as utf-8-sig so a leading BOM is dropped, and with newline='' so the csv
    // reader handles CR LF and quoted line breaks itself. The delimiter is passed as the enum's
    // own value cast to a character.
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                             "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                             path, QString(QChar(static_cast<char>(delimiter)))});
    // If python3 is missing or fails, its output is empty, the JSON array is empty and no rows
    // come back, so the comparison fails instead of the test hanging.
    python.waitForFinished(60000);
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// The table's cells of the given rows as the grid shows them, titles first.
QList<QStringList> Cells(const MeasurementTable& table, const ExportRows& rows, const ExportColumns& columns) {
    // The expected grid: one title row from FieldDefs names, then one row per exported table row.
    // Field 0 is the row number, and other fields are converted from Windows-1252 to UTF-8 because
    // the export writes UTF-8.
    QList<QStringList> out;
    QStringList titles;
    for (const int field : columns.fields)
        titles << QString::fromUtf8(MeasurementTable::FieldDefs[size_t(field)].name);
    out << titles;
    rows.ForEach(table, [&](size_t row) {
        QStringList cells;
        for (const int field : columns.fields)
            cells << (field == 0 ? QString::number(table.Row(row).RowNo())
                                 : QString::fromStdString(Windows1252ToUtf8(table.Row(row).Text(field))));
        out << cells;
        return true;
    });
    return out;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    // A missing file yields a marker rather than empty bytes, so it can never match an expected
    // empty or short content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A file an export is to replace.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A report of `count` PT rows named P0, P1, ..., each with the same values.
std::string PointRows(int count, std::string_view values) {
    std::string rows;
    // For example, PointRows(2, "1,2,3") gives "PT,P0,1,2,3\r\nPT,P1,1,2,3\r\n".
    for (int i = 0; i < count; ++i)
        rows += "PT,P" + std::to_string(i) + "," + std::string(values) + "\r\n";
    return rows;
}

} // namespace

// Each *_data slot fills the rows that the slot of the same name without the suffix runs once
// each.
class TestExportWriter : public QObject {
    Q_OBJECT
  private slots:
    void fieldsAndLines_data();
    void fieldsAndLines();
    void neighbouringFields_data();
    void neighbouringFields();
    void spreadsheetSafeValues_data();
    void spreadsheetSafeValues();
    void formulaStarts_data();
    void formulaStarts();
    void roundTrip_data();
    void roundTrip();
    void sliceWalksTheRows();
    void refusals();
    void failuresLeaveTheTargetUnchanged();
    void cancelLeavesTheTargetUnchanged();
    void failedWriteLeavesNoPartialFile_data();
    void failedWriteLeavesNoPartialFile();
    void readOnlyFolder();
};

// The comma and line-break rules on their own: exact bytes.
void TestExportWriter::fieldsAndLines_data() {
    // Columns 0, 1 and 2 are exported, so only the row number, TYPE and FEATNAME appear.
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<Delimited>("delimiter");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QByteArray>("expected");
    // The third report field, c<tab>d, is not among the exported columns. Only the doubled quote
    // in FEATNAME shows, wrapped in quotes after the BOM.
    QTest::newRow("csv: quotes doubled, CR LF, BOM")
        << QByteArray("PT,a\"b,c\td\r\n") << Delimited::Commas << true
        << QByteArray("\xEF\xBB\xBFROWNO,TYPE,FEATNAME\r\n1,PT,\"a\"\"b\"\r\n");
    QTest::newRow("csv: a tab is no reason to quote") << QByteArray("PT,c\td\r\n") << Delimited::Commas << false
                                                      << QByteArray("ROWNO,TYPE,FEATNAME\r\n1,PT,c\td\r\n");
    QTest::newRow("csv: a lone quote") << QByteArray("PT,\"\r\n") << Delimited::Commas << false
                                       << QByteArray("ROWNO,TYPE,FEATNAME\r\n1,PT,\"\"\"\"\r\n");
    // The BOM flag is set here, yet the tab-separated output starts without one and ends lines
    // with LF.
    QTest::newRow("tsv: tab quoted, LF, never a BOM") << QByteArray("PT,c\td\r\n") << Delimited::Tabs << true
                                                      << QByteArray("ROWNO\tTYPE\tFEATNAME\n1\tPT\t\"c\td\"\n");
    // The line after the TXT line becomes row 2 with x as its TYPE and y as its FEATNAME.
    QTest::newRow("tsv: a comma is no reason to quote")
        << QByteArray("TXT,T\r\nx,y\r\n") << Delimited::Tabs << false
        << QByteArray("ROWNO\tTYPE\tFEATNAME\n1\tTXT\tT\n2\tx\ty\n");
    // The report bytes E4 and 80 are read as Windows-1252 and come out as the UTF-8 ä and €.
    QTest::newRow("non-ASCII leaves as UTF-8") << QByteArray("PT,\xE4\x80\r\n") << Delimited::Commas << false
                                               << QByteArray("ROWNO,TYPE,FEATNAME\r\n1,PT,ä€\r\n");
}

void TestExportWriter::fieldsAndLines() {
    QFETCH(QByteArray, report);
    QFETCH(Delimited, delimiter);
    QFETCH(bool, bom);
    QFETCH(QByteArray, expected);
    const MeasurementTable table = Load(report.toStdString());
    ExportColumns columns;
    columns.fields = {0, 1, 2};
    // The format's middle member is true, so the title line is written. In neighbouringFields it
    // is false and the output starts with row 1.
    const std::string out = Write(table, ExportRows::Shown(), {delimiter, true, bom}, columns);
    QCOMPARE(QByteArray::fromStdString(out), expected);
}

// Fields that lie next to each other in the report are written as one run when nothing in them
// needs care; what breaks a run must still come out exactly as one field at a time would.
void TestExportWriter::neighbouringFields_data() {
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<char>("separator"); // the report's
    QTest::addColumn<Delimited>("delimiter");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QByteArray>("expected"); // the line after the titles
    const QList<int> five{0, 1, 2, 3, 4};
    // Only the field holding the quote is wrapped and its quote doubled, while its neighbours stay
    // bare.
    QTest::newRow("a quote inside a run") << QByteArray("PT,P1,1\"5,2\r\n") << ',' << Delimited::Commas
                                          << five << QByteArray("1,PT,P1,\"1\"\"5\",2\r\n");
    QTest::newRow("non-ASCII inside a run") << QByteArray("PT,P1,\xE4,2\r\n") << ',' << Delimited::Commas
                                            << five << QByteArray("1,PT,P1,ä,2\r\n");
    // Blanks around each value are trimmed, whether before, after or on both sides.
    QTest::newRow("blanks trimmed between fields")
        << QByteArray("PT, a ,b ,  c\r\n") << ',' << Delimited::Commas << five
        << QByteArray("1,PT,a,b,c\r\n");
    QTest::newRow("an empty field inside a run")
        << QByteArray("PT,a,,b\r\n") << ',' << Delimited::Commas << five << QByteArray("1,PT,a,,b\r\n");
    // Fields 3 and 4 do not exist in this row, so they come out empty and leave two trailing
    // commas.
    QTest::newRow("fields the row does not have")
        << QByteArray("PT,a\r\n") << ',' << Delimited::Commas << five << QByteArray("1,PT,a,,\r\n");
    // Output follows the columns list: fields 3, 2, 4 give b, a, c.
    QTest::newRow("columns in another order") << QByteArray("PT,a,b,c\r\n") << ',' << Delimited::Commas
                                              << QList<int>{0, 3, 2, 4} << QByteArray("1,b,a,c\r\n");
    // Split on semicolons, "a,b" is one field and needs quotes in CSV. The row has no field 4, so
    // the line ends with an empty field.
    QTest::newRow("a report split on semicolons") << QByteArray("PT;a,b;c\r\n") << ';' << Delimited::Commas
                                                  << five << QByteArray("1,PT,\"a,b\",c,\r\n");
    // A tab inside a value forces quotes in TSV, while a comma in the tab-separated case below
    // does not.
    QTest::newRow("tsv of a comma-separated report")
        << QByteArray("PT,a,b\tc,d\r\n") << ',' << Delimited::Tabs << five
        << QByteArray("1\tPT\ta\t\"b\tc\"\td\n");
    QTest::newRow("tsv of a tab-separated report")
        << QByteArray("PT\ta\tb,c\t\"\r\n") << '\t' << Delimited::Tabs << five
        << QByteArray("1\tPT\ta\tb,c\t\"\"\"\"\n");
}

void TestExportWriter::neighbouringFields() {
    QFETCH(QByteArray, report);
    QFETCH(char, separator);
    QFETCH(Delimited, delimiter);
    QFETCH(QList<int>, fields);
    QFETCH(QByteArray, expected);
    MeasurementTable table;
    // The second argument is the report's own separator, not the export delimiter.
    table.LoadFromBytes(ByteBuffer(report.toStdString()), separator);
    ExportColumns columns;
    columns.fields.assign(fields.begin(), fields.end());
    // Both flags are false, so there is no title line, no BOM and no formula guard.
    const std::string out = Write(table, ExportRows::Shown(), {delimiter, false, false}, columns);
    QCOMPARE(QByteArray::fromStdString(out), expected);
}

// For spreadsheet programs a text a spreadsheet would run as a formula is written as text; numbers,
// other texts and every other format stay as they are.
void TestExportWriter::spreadsheetSafeValues_data() {
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<Delimited>("delimiter");
    QTest::addColumn<bool>("forSpreadsheets");
    QTest::addColumn<QByteArray>("expected"); // the line after the titles
    // Each csv() case is a comma export with the spreadsheet option on.
    const auto csv = [](const char* name, const char* report, const char* line) {
        QTest::newRow(name) << QByteArray(report) << Delimited::Commas << true << QByteArray(line);
    };
    csv("a formula", "PT,=SUM(A1:A9),2\r\n", "1,PT,'=SUM(A1:A9),2\r\n");
    csv("a command", "PT,@cmd\r\n", "1,PT,'@cmd,\r\n");
    csv("plus and text", "PT,+41 pts\r\n", "1,PT,'+41 pts,\r\n");
    csv("a lone minus", "PT,-,1\r\n", "1,PT,'-,1\r\n");
    // The report's fourth value, 2, is field 4 and is not exported. The guard must still apply to
    // -A1 in the middle of a run.
    csv("a minus inside a run of fields", "PT,P1,-A1,2\r\n", "1,PT,P1,'-A1\r\n");
    // The semicolon split makes "=1,2" a single field, so the apostrophe goes inside the quotes.
    csv("quoted, the apostrophe inside", "PT;=1,2\r\n", "1,PT,\"'=1,2\",\r\n");
    // The guard comes first, then the Windows-1252 E4 becomes C3 A4.
    csv("beyond ASCII", "PT,=\xE4\r\n", "1,PT,'=\xC3\xA4,\r\n");
    // Values that read as numbers, signed or with an exponent, are not guarded.
    csv("negative number", "PT,-1.5,-2E3\r\n", "1,PT,-1.5,-2E3\r\n");
    csv("signed numbers", "PT,+2,-.5\r\n", "1,PT,+2,-.5\r\n");
    csv("the paint rule's stand-in value", "PT,-9999999999\r\n", "1,PT,-9999999999,\r\n");
    // A sign that does not start the value triggers nothing.
    csv("a sign inside", "PT,a=b,x-1\r\n", "1,PT,a=b,x-1\r\n");
    QTest::newRow("without the option") << QByteArray("PT,=SUM(A1),@x\r\n") << Delimited::Commas << false
                                        << QByteArray("1,PT,=SUM(A1),@x\r\n");
    // With the option on but tab delimiters, values stay as they are and no BOM is written.
    QTest::newRow("tab-separated text") << QByteArray("PT,=SUM(A1),@x\r\n") << Delimited::Tabs << true
                                        << QByteArray("1\tPT\t=SUM(A1)\t@x\n");
}

void TestExportWriter::spreadsheetSafeValues() {
    QFETCH(QByteArray, report);
    QFETCH(Delimited, delimiter);
    QFETCH(bool, forSpreadsheets);
    QFETCH(QByteArray, expected);
    MeasurementTable table; // split on semicolons where the report has them, so a field can hold a comma
    // Splitting on ';' whenever the report contains one lets a field carry a comma.
    table.LoadFromBytes(ByteBuffer(report.toStdString()), report.contains(';') ? ';' : ',');
    ExportColumns columns;
    columns.fields = {0, 1, 2, 3};
    const std::string out = Write(table, ExportRows::Shown(), {delimiter, false, forSpreadsheets}, columns);
    // The BOM is expected only for comma output with the option on.
    const QByteArray bom = delimiter == Delimited::Commas && forSpreadsheets ? "\xEF\xBB\xBF" : "";
    QCOMPARE(QByteArray::fromStdString(out), bom + expected);
}

// The rule on single values, tab and CR included (a report's reader trims them off its fields).
void TestExportWriter::formulaStarts_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("runs");
    // A leading tab or CR counts as a formula start even though report fields are trimmed of them.
    QTest::newRow("tab") << QByteArray("\tcmd") << true;
    QTest::newRow("CR") << QByteArray("\rcmd") << true;
    QTest::newRow("lone equals") << QByteArray("=") << true;
    QTest::newRow("lone plus") << QByteArray("+") << true;
    QTest::newRow("at") << QByteArray("@SUM(1)") << true;
    // A minus before text counts, while -1e-3 and +0.25 below read as numbers and do not.
    QTest::newRow("minus with a unit") << QByteArray("-5mm") << true;
    QTest::newRow("exponent") << QByteArray("-1e-3") << false;
    QTest::newRow("plus number") << QByteArray("+0.25") << false;
    // A leading blank means the value no longer starts with a sign.
    QTest::newRow("blank first") << QByteArray(" =1") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("Bore") << false;
}

void TestExportWriter::formulaStarts() {
    QFETCH(QByteArray, value);
    QFETCH(bool, runs);
    // The view is built from data and size, so an empty QByteArray gives an empty view.
    QCOMPARE(RunsAsFormula(std::string_view(value.constData(), size_t(value.size()))), runs);
}

void TestExportWriter::roundTrip_data() {
    QTest::addColumn<Delimited>("delimiter");
    QTest::addColumn<QString>("filter");
    // Selected entries are table row indices. An empty list exports the shown rows.
    QTest::addColumn<QList<qsizetype>>("selected"); // table rows; empty: the shown rows
    for (const Delimited delimiter : {Delimited::Commas, Delimited::Tabs}) {
        const char* name = delimiter == Delimited::Commas ? "csv" : "tsv";
        QTest::addRow("%s, all rows", name) << delimiter << QString() << QList<qsizetype>{};
        QTest::addRow("%s, filtered", name) << delimiter << QString("C*") << QList<qsizetype>{};
        QTest::addRow("%s, scattered selection", name) << delimiter << QString() << QList<qsizetype>{0, 4, 5, 8, 11};
    }
}

// Every file is read back by a standard reader and equals the table's cells.
void TestExportWriter::roundTrip() {
    QFETCH(Delimited, delimiter);
    QFETCH(QString, filter);
    QFETCH(QList<qsizetype>, selected);
    const MeasurementTable table = Load(Tricky, filter.toUtf8().constData());
    RowSelection selection;
    for (const qsizetype row : selected)
        selection.Add(size_t(row));
    // A selection is used only when rows were given, and the scattered cases use no filter.
    const ExportRows rows = selected.isEmpty() ? ExportRows::Shown() : ExportRows::Of(selection);
    QTemporaryDir dir;
    const QString target = dir.filePath("out.txt");
    ExportDelimited(table, rows, ExportColumns::All(), {delimiter, true, true}, target.toStdString(), "");
    const QList<QStringList> expected = Cells(table, rows, ExportColumns::All());
    // The expected grid has one title row plus either every shown record or one row per selected
    // index.
    QCOMPARE(expected.size(), qsizetype(1 + (selected.isEmpty() ? table.RecordCount() : size_t(selected.size()))));
    // Tricky holds quotes, tabs, empty values, text blocks and Windows-1252 letters, all of which
    // must survive a standard reader's parse.
    QCOMPARE(ReadBack(target, delimiter), expected);
    // Only out.txt is left in the folder, with no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
}

void TestExportWriter::sliceWalksTheRows() {
    const MeasurementTable table = Load(Tricky, "P*");
    RowSelection selection;
    // With the filter P*, the expected slices show that AddRange(1, 3) and AddRange(6, 9) select
    // rows 1, 2, 6, 7, 8.
    selection.AddRange(1, 3);
    selection.AddRange(6, 9);
    std::vector<size_t> rows;
    // From position 1, three rows are taken: 2, 6, 7.
    ExportRows::Of(selection).Slice(table, 1, 3, rows);
    QCOMPARE(rows, (std::vector<size_t>{2, 6, 7}));
    // Shown rows under the filter number four. Skipping the first leaves 6, 8 and 10, fewer than
    // the ten asked for, and the vector holds only these.
    ExportRows::Shown().Slice(table, 1, 10, rows);
    QCOMPARE(rows, (std::vector<size_t>{6, 8, 10}));
    QCOMPARE(ExportRows::Shown().Count(table), size_t(4));
}

// The shown report under any name is refused before anything is written.
void TestExportWriter::refusals() {
    QTemporaryDir dir;
    const QString report = dir.filePath("report.csv");
    QFile file(report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Tricky.data(), qint64(Tricky.size()));
    file.close();
    // The report is reached here by a symbolic link, a hard link, a path with ./ and the folder
    // itself.
    QVERIFY(QFile::link(report, dir.filePath("link.csv")));
    QVERIFY(::link(QFile::encodeName(report).constData(), QFile::encodeName(dir.filePath("hard.csv")).constData()) == 0);
    const MeasurementTable table = Load(Tricky);
    for (const QString& target : {report, dir.filePath("link.csv"), dir.filePath("hard.csv"),
                                  dir.path() + "/./report.csv", dir.path()}) {
        // Each target is passed with the report's path as the last argument and must throw
        // ExportRefused.
        QVERIFY_THROWS_EXCEPTION(ExportRefused, ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {},
                                                               target.toStdString(), report.toStdString()));
    }
    // After all the refusals the report's bytes are unchanged.
    QCOMPARE(Contents(report), QByteArray(Tricky.data(), qsizetype(Tricky.size())));
    // Report, link and hard link are the only three files: nothing new appears.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestExportWriter::failuresLeaveTheTargetUnchanged() {
    const MeasurementTable table = Load(Tricky);
    try {
        // /dev/full is a device, so the writer must refuse to replace it and raise WriteRefused
        // with this message.
        ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {}, "/dev/full", "");
        QFAIL("a device was written");
    } catch (const WriteRefused& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Datei /dev/full kann nicht ersetzt werden. Das Ziel ist keine "
                                              "gewöhnliche Datei, sondern ein Gerät.");
    }
    // The device still exists and is still not a regular file.
    QVERIFY(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());

    QTemporaryDir dir;
    try {
        // A target inside a folder that does not exist fails with WriteError and the message
        // compared below.
        ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {},
                        dir.filePath("gone/out.csv").toStdString(), "");
        QFAIL("writing into a missing folder succeeded");
    } catch (const WriteError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Datei " + dir.filePath("gone/out.csv") +
                                                  " kann nicht erstellt werden. Das System kann den angegebenen "
                                                  "Pfad nicht finden.");
    }
    // The temporary folder stays fully empty, hidden entries included.
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestExportWriter::cancelLeavesTheTargetUnchanged() {
    // Twenty thousand rows give the export enough work to reach a cancel check.
    const MeasurementTable table = Load(PointRows(20000, "1,2,3"));
    QTemporaryDir dir;
    const QString target = dir.filePath("out.csv");
    QVERIFY(WriteFile(target, "old"));
    ExportProgress progress;
    // Cancel is requested before the export starts, so it must throw ExportCancelled without
    // touching "old".
    progress.RequestCancel();
    QVERIFY_THROWS_EXCEPTION(ExportCancelled, ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {},
                                                              target.toStdString(), "", &progress));
    QCOMPARE(Contents(target), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});

    // A fresh progress object counts every row, done and total alike.
    ExportProgress done;
    ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {}, target.toStdString(), "", &done);
    QCOMPARE(done.rowsDone.load(), uint64_t(20000));
    QCOMPARE(done.rowsTotal.load(), uint64_t(20000));
    // The default format {} writes a BOM, commas and the title line.
    QVERIFY(Contents(target).startsWith("\xEF\xBB\xBFROWNO,TYPE"));
}

// A new name is not flushed before the rename and a replaced file is: on either road a write that
// fails half way (here the file size limit) leaves no part of the export under the target's name,
// and an export that succeeds leaves the whole file and nothing beside it.
void TestExportWriter::failedWriteLeavesNoPartialFile_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("new name") << false;
    QTest::newRow("replacing a file") << true;
}

void TestExportWriter::failedWriteLeavesNoPartialFile() {
    QFETCH(bool, targetExists);
    // Two hundred thousand rows make several MB, well past the 1 MiB limit set below.
    const MeasurementTable table = Load(PointRows(200000, "1.5,2.5,3.5"));
    QTemporaryDir dir;
    const QString target = dir.filePath("out.csv");
    if (targetExists) QVERIFY(WriteFile(target, "old"));
    // The entries before the export, so that a failed write can be shown to leave exactly these.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit unlimited = limit;
    limit.rlim_cur = 1 << 20; // the export is several MB
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail with an error instead of
    // ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool failed = false;
    try {
        ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {}, target.toStdString(), "");
    } catch (const WriteError& e) {
        // Only a WriteError whose text contains this phrase counts as the expected failure.
        failed = std::string_view(e.what()).find("nicht genügend Speicherplatz") != std::string_view::npos;
    }
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(failed);
    // The failed export leaves the same folder entries as before, with the old content kept when a
    // file existed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    if (targetExists) QCOMPARE(Contents(target), QByteArray("old"));

    // Without the limit the same export succeeds and equals the in-memory bytes of the default
    // format.
    ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {}, target.toStdString(), "");
    QCOMPARE(Contents(target), QByteArray::fromStdString(Write(table, ExportRows::Shown(), {})));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
}

void TestExportWriter::readOnlyFolder() {
    // root can write into folders without write permission, so the refusal cannot be shown.
    if (::geteuid() == 0) QSKIP("root writes into read-only folders");
    const MeasurementTable table = Load(Tricky);
    QTemporaryDir dir;
    const QString target = dir.filePath("out.csv");
    QVERIFY(WriteFile(target, "old"));
    // Owner read and execute only: the folder can be listed, but no file in it can be created,
    // renamed or removed.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    try {
        ExportDelimited(table, ExportRows::Shown(), ExportColumns::All(), {}, target.toStdString(), "");
        QFAIL("writing into a read-only folder succeeded");
    } catch (const WriteError& e) {
        // On failure the message is printed, so a mismatch shows what the writer actually said.
        QVERIFY2(std::string_view(e.what()).ends_with("Zugriff verweigert"), e.what());
    }
    // Write permission is given back so the file can be checked and QTemporaryDir can remove the
    // folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(Contents(target), QByteArray("old"));
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestExportWriter)
#include "tst_exportwriter.moc"
