/*
 * Runs the paint subcommand in-process through RunCli on a small Windows-1252 table and checks the
 * drawing operations it prints, one "fill" or "text" line each, for chosen cells. initTestCase
 * writes the sample into a temporary directory once, and every later test passes that path as the
 * first argument after "paint". The operations rows fix colours, text positions computed from a
 * fixed --char-width, header bands, scrolled and frozen columns and filtering; realFontMetrics
 * repeats two of them with the real font. failures checks that bad input gives exit code 2,
 * nothing on stdout and a message on stderr.
 */
#include "CliRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result holds what one run printed: stdout split into non-empty lines, stderr kept whole.
struct Result {
    int exitCode = -1;
    QStringList out;
    QString err;
};

} // namespace

class TestPaintCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the sample file, set in initTestCase and passed to every run after it.
    QString sample;

    // Write creates or truncates the file in the temporary directory; a failed open or short write
    // stops the whole test program with qFatal instead of failing one test.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Run prepends the subcommand name; SkipEmptyParts means a trailing newline adds no empty
    // entry to the expected lists.
    static Result Run(const QStringList& args) {
        const CliResult run = RunCli(QStringList{"paint"} + args);
        return {run.exitCode, QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts),
                QString::fromUtf8(run.err)};
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Windows-1252: "\xe4" is a-umlaut, printed as UTF-8.
        sample = Write("sample.txt", "Kopf\xe4 und mehr,,Z\n"
                                     "PT,P1,1.5\n"
                                     "3\n4\n5\n6\n7\n8\n9\n"
                                     "CIR,C1,1.5,2,3,,,,,5\n"
                                     "TXT,T\\1,,,,,,,,1\n"
                                     "  ,Fortsetzung\n");
    }

    void operations_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        // One 80-pixel rect with 7-pixel characters, so text positions can be worked out by hand:
        // left-aligned text starts at 100 + 3 = 103 and y is the rect's top plus 3, 23.
        const QStringList cell{"--rect", "100,20,180,38", "--char-width", "7"};
        QTest::newRow("feature name") << (QStringList{"--row", "10", "--col", "2"} + cell)
                                      << QStringList{"fill 100 20 180 38 #008000", "text 103 23 #ffffff C1"};
        // Right alignment of the three characters of "1.5": 180 - 3 * 7 - 3 = 156.
        QTest::newRow("number right-aligned")
            << (QStringList{"--row", "10", "--col", "3"} + cell)
            << QStringList{"fill 100 20 180 38 #3ba643", "text 156 23 #ffffff 1.5"};
        QTest::newRow("empty value") << (QStringList{"--row", "10", "--col", "6"} + cell)
                                     << QStringList{"fill 100 20 180 38 #4b5a62"};
        // Column 0 shows the line number, right-aligned like a number: 180 - 2 * 7 - 3 = 163.
        QTest::newRow("line number") << (QStringList{"--row", "10", "--col", "0"} + cell)
                                     << QStringList{"fill 100 20 180 38 #4b5a62", "text 163 23 #ffffff 10"};
        // The file holds one backslash; the printed text doubles it.
        QTest::newRow("escaped value")
            << (QStringList{"--row", "11", "--col", "2"} + cell)
            << QStringList{"fill 100 20 180 38 #8cb3d4", "text 103 23 #000000 T\\\\1"};
        // Column 1 of the continuation line is its two blanks, still printed as a text.
        QTest::newRow("continuation line TYPE")
            << (QStringList{"--row", "12", "--col", "1"} + cell)
            << QStringList{"fill 100 20 180 38 #8cb3d4", "text 103 23 #000000   "};
        // On the header line the long first text is drawn over its own span, 61 to 211, before the
        // requested cell, although the requested rect lies further right.
        QTest::newRow("header row, UTF-8 output")
            << (QStringList{"--row", "1", "--col", "3", "--rect", "388,20,468,38", "--char-width", "7"})
            << QStringList{"fill 61 20 211 38 #a067a0", "text 64 23 #ffffff Kopf\u00e4 und mehr",
                           "fill 388 20 468 38 #a067a0", "text 391 23 #ffffff Z"};
        // With --client-width 500 a band fill from the rect's left to 500 comes first, under the
        // header text.
        QTest::newRow("header row, band")
            << (QStringList{"--row", "1", "--col", "1", "--rect", "61,20,211,38", "--char-width", "7",
                            "--client-width", "500"})
            << QStringList{"fill 61 20 500 38 #4b5a62", "fill 61 20 211 38 #a067a0",
                           "text 64 23 #ffffff Kopf\u00e4 und mehr"};
        // With --indicator and --widths the places come from the width list rather than --rect;
        // the requested cell is 40 pixels wide, the fourth entry of the list.
        QTest::newRow("indicator and widths")
            << (QStringList{"--row", "1", "--col", "3", "--rect", "0,20,10,38", "--char-width", "7",
                            "--indicator", "--widths",
                            "10,20,30,40,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5"})
            << QStringList{"fill 26 20 130 38 #a067a0", "text 29 23 #ffffff Kopf\u00e4 und mehr",
                           "fill 78 20 118 38 #a067a0", "text 81 23 #ffffff Z"};
        // Scrolled to column 3, the long first header text is not drawn; only the band and the
        // requested cell are.
        QTest::newRow("scrolled: left column 3")
            << (QStringList{"--row", "1", "--col", "3", "--rect", "0,20,80,38", "--char-width", "7",
                            "--left-col", "3"})
            << QStringList{"fill 0 20 834 38 #4b5a62", "fill 0 20 80 38 #a067a0", "text 3 23 #ffffff Z"};
        // With frozen columns each part runs the header line on its own: the scrolled part from
        // the separator, the frozen part up to it.
        QTest::newRow("frozen: scrolled part")
            << (QStringList{"--row", "1", "--col", "3", "--rect", "212,20,292,38", "--char-width", "7",
                            "--left-col", "3", "--frozen", "2"})
            << QStringList{"fill 212 20 834 38 #4b5a62", "fill 212 20 292 38 #a067a0",
                           "text 215 23 #ffffff Z"};
        // In the frozen part the band stops at 212, the separator, instead of running on across
        // the scrolled part.
        QTest::newRow("frozen: frozen part")
            << (QStringList{"--row", "1", "--col", "1", "--rect", "61,20,211,38", "--char-width", "7",
                            "--left-col", "3", "--frozen", "2"})
            << QStringList{"fill 61 20 212 38 #4b5a62", "fill 61 20 211 38 #a067a0",
                           "text 64 23 #ffffff Kopf\u00e4 und mehr"};
        QTest::newRow("filtered, header line")
            << (QStringList{"--row", "2", "--col", "2", "--filter", "PT", "--rect", "212,20,387,38",
                            "--char-width", "7"})
            << QStringList{"fill 61 20 211 38 #a067a0", "text 64 23 #ffffff PT", "fill 212 20 387 38 #a067a0",
                           "text 215 23 #ffffff P1"};
    }
    void operations() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        // Every row must exit with 0 and print exactly the expected lines, in that order.
        const Result result = Run(QStringList{sample} + args);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
    }

    // Without --char-width the grid font measures; a left-aligned text's place does not depend on it.
    void realFontMetrics() {
        // The same arguments as the "feature name" row without --char-width; the left-aligned text
        // still starts at 103.
        const Result result = Run({sample, "--row", "10", "--col", "2", "--rect", "100,20,180,38"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, (QStringList{"fill 100 20 180 38 #008000", "text 103 23 #ffffff C1"}));
        const Result number = Run({sample, "--row", "10", "--col", "3", "--rect", "100,20,180,38"});
        QCOMPARE(number.exitCode, 0);
        QCOMPARE(number.out.size(), 2);
        QVERIFY2(number.out[1].startsWith("text ") && number.out[1].endsWith(" 23 #ffffff 1.5"),
                 qPrintable(number.out[1]));
        // The number's x depends on the real font, so only a bound is checked: below 177, the
        // rect's right edge less the 3-pixel padding.
        QVERIFY(number.out[1].split(' ')[1].toInt() < 177);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Arguments starting with '@' stand for paths only known at run time; failures replaces
        // them before running.
        const QStringList cell{"--col", "2", "--rect", "0,0,10,10", "--char-width", "7"};
        // The sample's last line is 12.
        QTest::newRow("no such row") << (QStringList{"@sample", "--row", "13"} + cell) << 2;
        QTest::newRow("row filtered out")
            << (QStringList{"@sample", "--row", "10", "--filter", "PT"} + cell) << 2;
        QTest::newRow("empty table") << (QStringList{"@empty", "--row", "1"} + cell) << 2;
        QTest::newRow("no such file") << (QStringList{"@missing", "--row", "1"} + cell) << 2;
        // Columns run 0 to 27, so 28 is one past the last.
        QTest::newRow("column 28") << QStringList{"@sample", "--row", "1", "--col", "28", "--rect", "0,0,1,1"}
                                   << 2;
        QTest::newRow("no rect") << QStringList{"@sample", "--row", "1", "--col", "2"} << 2;
        QTest::newRow("bad rect") << QStringList{"@sample", "--row", "1", "--col", "2", "--rect", "1,2,3"}
                                  << 2;
        // 26 repetitions of "5," plus "5" give 27 widths, one fewer than the 28 columns.
        QTest::newRow("27 widths")
            << (QStringList{"@sample", "--row", "1", "--widths", QString("5,").repeated(26) + "5"} + cell)
            << 2;
        QTest::newRow("negative frozen")
            << (QStringList{"@sample", "--row", "1", "--frozen", "-1"} + cell) << 2;
        QTest::newRow("frozen without a number")
            << (QStringList{"@sample", "--row", "1", "--frozen", "two"} + cell) << 2;
        QTest::newRow("bad number") << QStringList{"@sample", "--row",  "x1",     "--col",
                                                   "2",       "--rect", "0,0,1,1"}
                                    << 2;
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        // Write truncates, so writing the empty file again for each row keeps it empty.
        const QString empty = Write("empty.txt", "");
        args.replaceInStrings("@sample", sample).replaceInStrings("@empty", empty);
        args.replaceInStrings("@missing", dir.filePath("missing.txt"));
        const Result result = Run(args);
        QCOMPARE(result.exitCode, exitCode);
        // A failed run must print nothing on stdout and explain itself on stderr.
        QVERIFY(result.out.isEmpty());
        QVERIFY(!result.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPaintCli)
#include "tst_paintcli.moc"
