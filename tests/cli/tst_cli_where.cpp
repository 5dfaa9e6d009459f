// --where and --sort from outside: the rows printed, written and counted, and the refusals.
#include "CliRun.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lines 1..9 are the header; a text block of one line at 12.
const QByteArray Report = "REPORT,Gearbox,52\n\n\n\n\n\n\n\n\n"
                          "PT,B1,52.000,-3,0.5\n"     // 10
                          "PT,B2,52,abc,-0.02\n"      // 11
                          "TXT,Note,,,,,,,,1\n"       // 12
                          ",B9 remark,0.3\n"          // 13
                          "CIR,C1,1e-3,1,0.015\n"     // 14
                          "TG,POS_B4,0.0671,0.04\n";  // 15

// Writes the bytes into a file of that name inside the temporary folder and returns its full path,
// which each test passes to the command as the report.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// The first two values of every line printed: ROWNO and RECORDTYPE of dump, ROWNO and TYPE of a
// TSV export.
QList<QByteArray> Leads(const QByteArray& out) {
    // Splits the output on newlines and skips empty pieces, so the trailing newline adds no entry;
    // a line with a single field yields that field alone.
    QList<QByteArray> leads;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) leads << line.split('\t').mid(0, 2).join('\t');
    return leads;
}

} // namespace

// Each slot runs the command on the shared report and compares what it prints, writes or refuses;
// QTemporaryDir removes its folder when the slot returns.
class TestCliWhere : public QObject {
    Q_OBJECT
  private slots:
    void dumpRows_data();
    void dumpRows();
    void dumpIsTheWholeRowAsWithout();
    void refused_data();
    void refused();
    void stats();
    void exportSorted();
    void plotPoints();
    void help();
};

void TestCliWhere::dumpRows_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<QByteArray>>("rows");
    // "52.000" and "52" both equal 52, so the comparison is numeric; row 1 matches too, since its
    // third value, X, is 52, and its record type is -1.
    QTest::newRow("numbers written differently") << QStringList{"--where", "X = 52"}
                                                 << QList<QByteArray>{"1\t-1", "10\t0", "11\t0"};
    QTest::newRow("and the filter") << QStringList{"--where", "X = 52", "--filter", "PT"}
                                    << QList<QByteArray>{"10\t0", "11\t0"};
    QTest::newRow("begins with, block line too") << QStringList{"--where", "FEATNAME = \"B*\""}
                                                 << QList<QByteArray>{"10\t0", "11\t0", "13\t16"};
    QTest::newRow("none") << QStringList{"--where", "abs(Z) > 100"} << QList<QByteArray>{};
    // Z ascending gives -0.02 (row 11), 0.015 (14), 0.5 (10), then the rows with an empty Z (12,
    // 13, 15) in file order.
    QTest::newRow("sort by Z") << QStringList{"--where", "ROWNO > 9", "--sort", "z"}
                               << QList<QByteArray>{"11\t0", "14\t3", "10\t0", "12\t16", "13\t16", "15\t23"};
    // Rows 1, 10 and 11 all have X 52 and keep their file order under the descending sort; row 14,
    // with 0.001, comes last.
    QTest::newRow("sort descending, header on top")
        << QStringList{"--sort", "X:desc", "--where", "ROWNO = 1 or Z != \"\""}
        << QList<QByteArray>{"1\t-1", "10\t0", "11\t0", "14\t3"};
    // The column name and the direction are matched regardless of case.
    QTest::newRow("sort ascending named") << QStringList{"--sort", "FeatName:ASC", "--filter", "PT"}
                                          << QList<QByteArray>{"10\t0", "11\t0"};
}

void TestCliWhere::dumpRows() {
    QFETCH(QStringList, options);
    QFETCH(QList<QByteArray>, rows);
    QTemporaryDir dir;
    const CliResult r = RunCli(QStringList{"dump"} + options + QStringList{Write(dir, "r.csv", Report)});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(Leads(r.out), rows);
}

// A row printed under a condition is the very line dump prints without one.
void TestCliWhere::dumpIsTheWholeRowAsWithout() {
    QTemporaryDir dir;
    const QString path = Write(dir, "r.csv", Report);
    // all[i] holds row i+1, so all[10] is row 11 (Y "abc") and all[14] is row 15 (the TG row).
    const QList<QByteArray> all = RunCli({"dump", path}).out.split('\n');
    const CliResult r = RunCli({"dump", "--where", "Y = \"abc\" or TYPE = \"TG\"", path});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, all[10] + '\n' + all[14] + '\n');
}

void TestCliWhere::refused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Positions count characters from 1: XYZ starts at the 19th character, and in "X >" the
    // missing operand is reported at 4, one past the end.
    QTest::newRow("unknown column") << QStringList{"dump", "--where", "abs(Z) > 0.01 and XYZ = 1"}
                                    << "Unbekannte Spalte 'XYZ' an Stelle 19\n";
    QTest::newRow("chained") << QStringList{"dump", "--where", "X < Y < Z"} << "Verketteter Vergleich '<' an Stelle 7\n";
    QTest::newRow("empty") << QStringList{"stats", "--where", ""} << "Leere Bedingung\n";
    QTest::newRow("unknown sort column") << QStringList{"dump", "--sort", "XYZ"} << "Unbekannte Spalte 'XYZ' zum Sortieren\n";
    QTest::newRow("unknown direction") << QStringList{"dump", "--sort", "X:down"}
                                       << "Unbekannte Sortierrichtung 'down' (asc oder desc)\n";
    QTest::newRow("export") << QStringList{"export", "--format", "tsv", "--out", "OUT", "--where", "(X > 1"}
                            << "Fehlende Klammer ')' zu '(' an Stelle 1\n";
    QTest::newRow("plot") << QStringList{"plot", "--points", "--where", "X >"}
                          << "Unerwartetes Ende der Bedingung an Stelle 4\n";
    QTest::newRow("view") << QStringList{"view", "--points", "--where", "\"Ä"}
                          << "Nicht abgeschlossener Text '\"Ä' an Stelle 1\n";
}

// Nothing on stdout, the German message on stderr, exit 2, whether the file exists or not.
void TestCliWhere::refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // OUT stands for a path in the test's own folder, so the final check can show that the refused
    // export created no file there.
    args.replaceInStrings(QRegularExpression("^OUT$"), dir.filePath("x.tsv"));
    // Each case is run with the report present and with it missing; the same message and exit code
    // must come back both times.
    for (const QString& file : {Write(dir, "r.csv", Report), dir.filePath("missing.csv")}) {
        const CliResult r = RunCli(args + QStringList{file});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err), message);
    }
    QVERIFY(!QFile::exists(dir.filePath("x.tsv")));
}

void TestCliWhere::stats() {
    QTemporaryDir dir;
    const QString path = Write(dir, "r.csv", Report);
    // Rows 10 and 11 (X 52), 13 (0.3) and 15 (0.0671) pass; row 14's 0.001 does not, hence CIR 0,
    // and row 12 has no X.
    const CliResult r = RunCli({"stats", "--where", "ROWNO > 9 and X > 0.01", path});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    // 31 lines: the row total, then one count per record type with zero counts included, so each
    // type sits at a fixed index.
    QCOMPARE(lines.size(), 31);
    QCOMPARE(lines[0], QByteArray("rows\t4"));
    QCOMPARE(lines[1], QByteArray("PT\t2"));
    QCOMPARE(lines[4], QByteArray("CIR\t0"));
    QCOMPARE(lines[17], QByteArray("TXT\t1")); // the block's line
    QCOMPARE(lines[24], QByteArray("TG\t1"));
    QCOMPARE(lines[30], QByteArray("-1\t0"));
    // Giving the path before --where yields the same output.
    QCOMPARE(RunCli({"stats", path, "--where", "ROWNO > 9 and X > 0.01"}).out, r.out);
    // Without a condition all 15 lines are counted, the header and its blank lines included.
    QCOMPARE(RunCli({"stats", path}).out.left(8), QByteArray("rows\t15\n"));
}

void TestCliWhere::exportSorted() {
    QTemporaryDir dir;
    const QString path = Write(dir, "r.csv", Report), out = dir.filePath("out.tsv");
    // Only TYPE is asked for, yet each line starts with ROWNO; under Y:desc, 0.04 (row 15)
    // precedes -3 (row 10), and the text "abc" of row 11 comes last.
    const CliResult r = RunCli({"export", path, "--format", "tsv", "--columns", "TYPE", "--no-titles", "--where",
                                "TYPE = \"PT\" or TYPE = \"TG\"", "--sort", "Y:desc", "--out", out});
    QCOMPARE(r.exitCode, 0);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("15\tTG\n10\tPT\n11\tPT\n"));
}

void TestCliWhere::plotPoints() {
    QTemporaryDir dir;
    const QString path = Write(dir, "r.csv", Report);
    // Rows 14 (Y 1) and 15 (Y 0.04) pass; every other row has an empty, negative or non-numeric Y.
    const CliResult r = RunCli({"plot", path, "--x", "X", "--y", "Y", "--points", "--where", "Y > 0"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Leads(r.out), (QList<QByteArray>{"14\tY", "15\tY"}));
    // Only row 10, with Z 0.5, is above 0.1; rows with an empty Z are not listed.
    const CliResult view = RunCli({"view", path, "--points", "--where", "Z > 0.1"});
    QCOMPARE(view.exitCode, 0);
    QCOMPARE(Leads(view.out), QList<QByteArray>{"10\tPT"});
}

void TestCliWhere::help() {
    const CliResult r = RunCli({"--help"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("--where CONDITION"));
    QVERIFY(r.out.contains("--sort COLUMN[:desc]"));
}

QTEST_APPLESS_MAIN(TestCliWhere)
#include "tst_cli_where.moc"
