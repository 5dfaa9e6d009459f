// Runs the real kivviewer-cli: its output and exit codes are what users script against.
#include "CliRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = CliResult;

// Thin alias so each test reads like a command line; RunCli returns the exit code, stdout and
// stderr used below.
const auto Cli = [](const QStringList& args) { return RunCli(args); };

// Writes bytes into a new file in dir and returns its full path; f closes when it goes out of
// scope, so the data is on disk before the CLI reads it.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

} // namespace

class TestCliDump : public QObject {
    Q_OBJECT
  private slots:
    void workedExample();
    void golden_data();
    void golden();
    void filter_data();
    void filter();
    void escapes();
    void failures_data();
    void failures();
    void stats();
    void help();
};

void TestCliDump::workedExample() {
    QTemporaryDir dir;
    const QString path =
        Write(dir, "r.csv", "PT,P1,10.0,20.0,5.0\r\nTXT,T1,,,,,,,,1\r\n,second remark\r\n\r\npt,P2\r\n");
    const Result r = Cli({"dump", path});
    QCOMPARE(r.exitCode, 0);
    // The output ends in a newline, so five rows split into six parts with the last one empty; no
    // CR from the input survives.
    const QList<QByteArray> lines = r.out.split('\n');
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QByteArray("1\t0\tPT\tP1\t10.0\t20.0\t5.0") + QByteArray(22, '\t'));
    QCOMPARE(lines[1], QByteArray("2\t16\tTXT\tT1\t\t\t\t\t\t\t\t1") + QByteArray(17, '\t'));
    // The continuation line shows two spaces as its TYPE and repeats the 16 of the TXT line above
    // it; lowercase pt gets the same -1 as the blank line, not the 0 of PT.
    QCOMPARE(lines[2], QByteArray("3\t16\t  \tsecond remark") + QByteArray(25, '\t'));
    QCOMPARE(lines[3], QByteArray("4\t-1") + QByteArray(27, '\t'));
    QCOMPARE(lines[4], QByteArray("5\t-1\tpt\tP2") + QByteArray(25, '\t'));
    QCOMPARE(lines[5], QByteArray());
    // Every row is padded to 28 tabs (29 columns) whatever the input held: 6 tabs plus 22 for the
    // PT row, 3 plus 25 for the continuation line.
    for (const QByteArray& line : lines.mid(0, 5))
        QCOMPARE(line.count('\t'), 28);
}

// One row per folder of tests/fixtures/golden: input.csv and the dump it must give.
void TestCliDump::golden_data() {
    QTest::addColumn<QString>("folder");
    const QDir root(QStringLiteral(KIV_FIXTURES "/golden"));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(name)) << root.filePath(name);
    // Checked after the loop so that a missing or empty fixture folder fails instead of leaving
    // golden with no rows to run.
    QVERIFY(!root.isEmpty());
}

void TestCliDump::golden() {
    QFETCH(QString, folder);
    QFile expected(folder + "/expected.tsv");
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const Result r = Cli({"dump", folder + "/input.csv"});
    QCOMPARE(r.exitCode, 0);
    // Byte-for-byte comparison, so line endings, padding tabs and escapes in expected.tsv all
    // count.
    QCOMPARE(r.out, expected.readAll());
}

void TestCliDump::filter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<QByteArray>>("rows"); // ROWNO and TYPE of every row printed, in order
    QTest::newRow("exact") << "CIR" << QList<QByteArray>{"1\tCIR"};
    // A trailing * matches as a prefix; without it CIR matches only CIR, not CIR-C.
    QTest::newRow("prefix") << "CIR*" << QList<QByteArray>{"1\tCIR", "2\tCIR-C"};
    QTest::newRow("other type") << "PT" << QList<QByteArray>{"3\tPT"};
    // Matching is case sensitive, so lowercase finds nothing; an empty filter prints every row.
    QTest::newRow("case counts") << "cir" << QList<QByteArray>{};
    QTest::newRow("no filter") << "" << QList<QByteArray>{"1\tCIR", "2\tCIR-C", "3\tPT"};
}

void TestCliDump::filter() {
    QFETCH(QString, filter);
    QFETCH(QList<QByteArray>, rows);
    QTemporaryDir dir;
    const QString path = Write(dir, "f.csv", "CIR,a\nCIR-C,b\nPT,c\n");
    const Result r = Cli({"dump", "--filter", filter, path});
    QCOMPARE(r.exitCode, 0);
    QList<QByteArray> printed;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.isEmpty()) {
            const QList<QByteArray> fields = line.split('\t');
            // Keeps only ROWNO and TYPE; value(2) gives an empty array for a short line instead of
            // indexing past the end. ROWNO is the source row, so PT stays 3 when filtered.
            printed << fields[0] + '\t' + fields.value(2);
        }
    QCOMPARE(printed, rows);
    QVERIFY(r.out.isEmpty() || r.out.endsWith('\n'));
}

void TestCliDump::escapes() {
    QTemporaryDir dir;
    // The literal is split after \x01 because \x01f would be read as one hex escape; the line
    // holds a backslash, a tab, a control byte and the high bytes 0x81, 0xE4 and 0x80.
    const QString path = Write(dir, "e.csv",
                               "PT,a\\b,c\td,e\x01"
                               "f,\x81\xE4\x80");
    const Result r = Cli({"dump", path});
    QCOMPARE(r.exitCode, 0);
    // The backslash is doubled, the tab becomes \t and the control byte \x01; the high bytes come
    // out as UTF-8 for U+0081, ä and the euro sign.
    QVERIFY(r.out.startsWith("1\t0\tPT\ta\\\\b\tc\\td\te\\x01f\t\xC2\x81\xC3\xA4\xE2\x82\xAC\t"));
}

void TestCliDump::failures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // An empty name means a path that does not exist and . means the temporary folder itself; both
    // give exit 2, and an empty message skips the text check.
    QTest::newRow("no such file") << QString() << QByteArray() << 2 << QString();
    QTest::newRow("folder is no file") << QString(".") << QByteArray() << 2 << QString();
    // A file that starts with the UTF-16 byte order mark is refused with exit 1 and this German
    // message.
    QTest::newRow("utf-16 single byte") << QString("u.csv")
                                        << QByteArray("\xFF\xFE"
                                                      "A")
                                        << 1
                                        << QString::fromUtf8("Keine Zuordnung für Unicode-Zeichen in der "
                                                             "Multibyte-Zielcodeseite vorhanden\n");
}

void TestCliDump::failures() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = name.isEmpty() ? dir.filePath("missing.csv")
                         : name == "."  ? dir.path()
                                        : Write(dir, name, bytes);
    const Result r = Cli({"dump", path});
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, QByteArray());
    // A failure prints nothing on stdout and exactly one line on stderr.
    QCOMPARE(r.err.count('\n'), 1);
    if (!message.isEmpty()) QCOMPARE(QString::fromUtf8(r.err), message);
}

void TestCliDump::stats() {
    QTemporaryDir dir;
    const QString path = Write(dir, "s.csv", "PT\nPT-C\nLTT\nTXT,,,,,,,,,1\nPT\nfoo\n");
    const Result r = Cli({"stats", path});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 31);
    QCOMPARE(lines[0], QByteArray("rows\t6"));
    QCOMPARE(lines[1], QByteArray("PT\t2"));
    QCOMPARE(lines[17], QByteArray("TXT\t2"));
    QCOMPARE(lines[29], QByteArray("LTT\t1"));
    QCOMPARE(lines[30], QByteArray("-1\t1"));
}

void TestCliDump::help() {
    const Result r = Cli({"--help"});
    QCOMPARE(r.exitCode, 0);
    for (const char* verb : {"dump", "stats"})
        QVERIFY(r.out.contains(verb));
    // An unknown verb is a usage error, exit 2.
    QCOMPARE(Cli({"frobnicate"}).exitCode, 2);
}

// No QApplication is created; the tests only start processes and read files.
QTEST_APPLESS_MAIN(TestCliDump)
#include "tst_cli_dump.moc"
