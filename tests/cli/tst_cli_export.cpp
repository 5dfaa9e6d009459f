// Runs the real kivviewer-cli export: the files it writes, its messages and exit codes.
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes bytes into a file in dir and returns its path, closing the file before returning.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Returns <missing> when the file cannot be opened, so a comparison fails with a readable value.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Four CRLF rows: a PROG row whose name holds the single byte 0xE4, a PT row with an empty Y, a
// CIR row whose name holds a quote, and a PT row with one field more than the others.
const QByteArray Report = "PROG,Geh\xE4use\r\nPT,P1,1.5,,3\r\nCIR,K\"7,12.5,20,30\r\nPT,P,2,-4,5,6\r\n";

} // namespace

class TestCliExport : public QObject {
    Q_OBJECT
  private slots:
    void written_data();
    void written();
    void refusedAndFailed_data();
    void refusedAndFailed();
    void formulasAsText();
    void pdf();
    void pdfNamesANonAsciiFilter();
    void pdfColours_data();
    void pdfColours();
};

void TestCliExport::written_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("expected");
    // Column names match in any case, and titles are written in capitals; ROWNO always leads. The
    // filter keeps rows 2 and 4 under their report numbers, and the empty Y of P1 ends its line in
    // a comma.
    QTest::newRow("csv, two columns, filtered")
        << QStringList{"--format", "csv", "--columns", "FeatName,y", "--filter", "PT"}
        << QByteArray("\xEF\xBB\xBFROWNO,FEATNAME,Y\r\n2,P1,\r\n4,P,-4\r\n");
    // Columns are written in grid order, FEATNAME before X, whatever order --columns gives them;
    // the quote in K"7 makes the field quoted with the quote doubled, and 0xE4 is written as
    // UTF-8.
    QTest::newRow("csv, columns in grid order, no titles, no BOM")
        << QStringList{"--format", "csv", "--columns", "X,FEATNAME", "--no-titles", "--no-bom"}
        << QByteArray("1,Gehäuse,\r\n2,P1,1.5\r\n3,\"K\"\"7\",12.5\r\n4,P,2\r\n");
    // TSV has LF line ends and no byte order mark, but quotes fields the same way the csv does.
    QTest::newRow("tsv as the copy writes it") << QStringList{"--format", "tsv", "--columns", "TYPE,FEATNAME"}
                                               << QByteArray("ROWNO\tTYPE\tFEATNAME\n1\tPROG\tGehäuse\n2\tPT\tP1\n"
                                                             "3\tCIR\t\"K\"\"7\"\n4\tPT\tP\n");
}

void TestCliExport::written() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString report = Write(dir, "r.csv", Report);
    // The target already exists with other content, so the test shows that it is replaced, not
    // appended to.
    const QString target = Write(dir, "out.txt", "old");
    const CliResult r = RunCli(QStringList{"export", report} + options + QStringList{"--out", target});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Contents(target), expected);
    // Only the report and the target remain, hidden files included, so no temporary file is left
    // beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The csv made for spreadsheet programs writes a text a spreadsheet would run as a formula as text;
// without the byte order mark every value is written as it is.
void TestCliExport::formulasAsText() {
    QTemporaryDir dir;
    const QString report = Write(dir, "r.csv", "TXT,=HYPERLINK(\"x\"),-2.5,@cmd\r\n");
    const QString target = dir.filePath("out.csv");
    const QStringList common{"export", report, "--format", "csv", "--no-titles", "--out", target};
    QCOMPARE(RunCli(common).exitCode, 0);
    // Both texts get a leading apostrophe while -2.5 stays a number; the 4 commas between values
    // plus 23 give 28 columns for a line that has four values.
    QCOMPARE(Contents(target), QByteArray("\xEF\xBB\xBF" "1,TXT,\"'=HYPERLINK(\"\"x\"\")\",-2.5,'@cmd") +
                                   QByteArray(23, ',') + "\r\n");
    // The same target is written again without the mark: it is replaced, and the values are
    // written unchanged.
    QCOMPARE(RunCli(common + QStringList{"--no-bom"}).exitCode, 0);
    QCOMPARE(Contents(target), QByteArray("1,TXT,\"=HYPERLINK(\"\"x\"\")\",-2.5,@cmd") + QByteArray(23, ',') +
                                   "\r\n");
}

void TestCliExport::refusedAndFailed_data() {
    QTest::addColumn<QStringList>("arguments"); // @r: the report, @d: the temporary folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Refused arguments and targets exit with 2; only the vanished folder, where creating the file
    // fails, exits with 1.
    QTest::newRow("no --out") << QStringList{"export", "@r", "--format", "csv"} << 2 << "usage: kivviewer-cli export";
    QTest::newRow("unknown format") << QStringList{"export", "@r", "--format", "xls", "--out", "@d/x"} << 2
                                    << "kivviewer-cli export: --format must be csv, tsv or pdf";
    QTest::newRow("unknown column") << QStringList{"export", "@r", "--format", "csv", "--columns", "TYPE,Q", "--out", "@d/x"}
                                    << 2 << "kivviewer-cli export: no such column: Q";
    // The path is spelled with /./ yet is still recognised as the report.
    QTest::newRow("the report itself") << QStringList{"export", "@r", "--format", "csv", "--out", "@d/./r.csv"} << 2
                                       << "Der angezeigte Bericht @d/./r.csv kann nicht durch den Export ersetzt werden.";
    QTest::newRow("a folder") << QStringList{"export", "@r", "--format", "tsv", "--out", "@d"} << 2
                              << "Der Export kann keinen Ordner ersetzen: @d";
    QTest::newRow("a device") << QStringList{"export", "@r", "--format", "csv", "--out", "/dev/full"} << 2
                              << "Datei /dev/full kann nicht ersetzt werden. Das Ziel ist keine gewöhnliche Datei, "
                                 "sondern ein Gerät.";
    // Columns in these messages are counted from 1, so an empty --columns is column 1 being empty.
    QTest::newRow("an empty column") << QStringList{"export", "@r", "--format", "csv", "--columns", "", "--out", "@d/x"}
                                     << 2 << "kivviewer-cli export: --columns '': column 1 is empty";
    QTest::newRow("an empty column between")
        << QStringList{"export", "@r", "--format", "csv", "--columns", "TYPE,,X", "--out", "@d/x"} << 2
        << "kivviewer-cli export: --columns 'TYPE,,X': column 2 is empty";
    QTest::newRow("--out twice") << QStringList{"export", "@r", "--format", "csv", "--out", "@d/x", "--out", "@d/y"}
                                 << 2 << "kivviewer-cli export: --out given twice";
    QTest::newRow("--format twice") << QStringList{"export", "@r", "--format", "csv", "--format", "tsv", "--out", "@d/x"}
                                    << 2 << "kivviewer-cli export: --format given twice";
    QTest::newRow("a vanished folder") << QStringList{"export", "@r", "--format", "csv", "--out", "@d/gone/x.csv"} << 1
                                       << "Datei @d/gone/x.csv kann nicht erstellt werden. Das System kann den "
                                          "angegebenen Pfad nicht finden.";
    QTest::newRow("no such report") << QStringList{"export", "@d/none.csv", "--format", "csv", "--out", "@d/x"} << 2
                                    << "kivviewer-cli: no such file: @d/none.csv";
}

// Nothing the user has changes: the report stays, no file appears.
void TestCliExport::refusedAndFailed() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString report = Write(dir, "r.csv", Report);
    for (QString& argument : arguments)
        argument = argument == "@r" ? report : argument.replace("@d", dir.path());
    const CliResult r = RunCli(arguments);
    QCOMPARE(r.exitCode, exitCode);
    // message is changed in place the same way; only its start is compared, and stderr is shown
    // when the check fails.
    QVERIFY2(r.err.startsWith(message.replace("@d", dir.path()).toUtf8()), r.err.constData());
    QCOMPARE(r.out, QByteArray());
    // Whatever the failure, the report keeps its bytes and the folder holds only r.csv: no partial
    // target, no temporary file, no created subfolder.
    QCOMPARE(Contents(report), Report);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"r.csv"});
}

// kivviewer-cli hands PDF to kivviewer-cli-qt: the same rules, the same exit codes.
void TestCliExport::pdf() {
    QTemporaryDir dir;
    const QString report = Write(dir, "r.csv", Report);
    const QString target = dir.filePath("out.pdf");
    const CliResult r = RunCli({"export", report, "--format", "pdf", "--filter", "PT", "--out", target});
    QCOMPARE(r.exitCode, 0);
    QProcess text;
    // pdftotext writes the text of every page to stdout (- as target); -layout keeps each line's
    // words together.
    text.start("pdftotext", {"-layout", target, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString first = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(first.contains("r.csv") && first.contains("Filter: PT") && first.contains("Page 1 of 3"), qPrintable(first));
    // Every line of this short report is a header line: the printout leads with them whatever the filter.
    QVERIFY2(first.contains("P1") && first.contains("Gehäuse") && first.contains("K\"7"), qPrintable(first));

    // A device as target is refused with exit 2 for PDF, as it is for csv.
    const CliResult device = RunCli({"export", report, "--format", "pdf", "--out", "/dev/full"});
    QCOMPARE(device.exitCode, 2);
    QVERIFY2(device.err.contains("Datei /dev/full kann nicht ersetzt werden."), device.err.constData());
    // Naming the report itself as the target is refused and leaves the report unchanged.
    const CliResult refused = RunCli({"export", report, "--format", "pdf", "--out", report});
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(Contents(report), Report);
}

// The filter is the bytes the rows are matched by, Windows-1252 like the report: the PDF's header
// shows its letters, not replacement marks. The shell passes the byte the way a Windows console does.
void TestCliExport::pdfNamesANonAsciiFilter() {
    QTemporaryDir dir;
    const QString report = Write(dir, "r.csv", Report);
    const QString target = dir.filePath("out.pdf");
    // The command runs through /bin/sh so that the filter arrives as one raw byte: printf '\330'
    // prints the byte 0xD8 before the *, and $0, $1 and $2 are the program, the report and the
    // target.
    const CliResult r = RunCli({"-c", "exec \"$0\" export \"$1\" --format pdf --filter \"$(printf '\\330*')\" --out \"$2\"",
                                QStringLiteral(KIV_BIN_DIR "/kivviewer-cli"), report, target},
                               QStringLiteral("/bin/sh"));
    QCOMPARE(r.exitCode, 0);
    QProcess text;
    text.start("pdftotext", {"-layout", target, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString first = QString::fromUtf8(text.readAllStandardOutput());
    // The header shows the byte 0xD8 as the Windows-1252 letter Ø.
    QVERIFY2(first.contains(QStringLiteral("Filter: Ø*")), qPrintable(first));
}

// Main and the moc include can come before the last slot definitions, because moc needs only the
// declarations in the class.
QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cli_export.moc"

void TestCliExport::pdfColours_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("dark");
    QTest::newRow("paper") << QStringList{} << false;
    QTest::newRow("as on screen") << QStringList{"--as-on-screen"} << true;
}

// Pages are made for paper unless asked for as on screen: the share of dark pixels on page 1 tells
// ink on white from the window's dark grey cells.
void TestCliExport::pdfColours() {
    QFETCH(QStringList, options);
    QFETCH(bool, dark);
    QTemporaryDir dir;
    QByteArray rows = Report;
    // Forty more PT rows, so page 1 is mostly grid rows.
    for (int i = 0; i < 40; ++i)
        rows += "PT,P" + QByteArray::number(i) + ",1,2,3\r\n";
    const QString report = Write(dir, "r.csv", rows);
    const QString target = dir.filePath("out.pdf");
    QCOMPARE(RunCli(QStringList{"export", report, "--format", "pdf", "--out", target} + options).exitCode, 0);
    QProcess render;
    // Renders only page 1 at 48 dpi; -singlefile names the result page.png with no page number
    // added.
    render.start("pdftoppm", {"-r", "48", "-f", "1", "-l", "1", "-singlefile", "-png", target, dir.filePath("page")});
    QVERIFY(render.waitForFinished(60000));
    const QImage page(dir.filePath("page.png"));
    QVERIFY(!page.isNull());
    qint64 darkPixels = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            darkPixels += page.pixelColor(x, y).lightness() < 110;
    const double share = double(darkPixels) / (double(page.width()) * page.height());
    // On-screen colours must make more than a tenth of the page dark and paper less than 3
    // percent; the gap keeps the two cases apart.
    QVERIFY2(dark ? share > 0.10 : share < 0.03, qPrintable(QString::number(share)));
    // --as-on-screen applies to PDF only: with csv it is a usage error, exit 2.
    QCOMPARE(RunCli({"export", report, "--format", "csv", "--as-on-screen", "--out", target}).exitCode, 2);
}
