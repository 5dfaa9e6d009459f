// Runs the real kivviewer-cli plot: --points is the contract scripts and tests rely on.
#include "CliRun.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes bytes into a file in dir and returns its path, as in the other CLI tests.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Nine header lines (with numbers in them), then the report's own lines from line 10.
const QByteArray Header = "VER,3.0\n1,2,3\nPT,h,1,2,3\nb\nc\nd\ne\nf\ng\n";

// One parsed line of --points output: row number, column name and position in the picture.
struct Point {
    int rowNo;
    QString column;
    double px, py;
};

// Any line without exactly four tab-separated fields makes the whole result empty, so malformed
// output fails the size checks that follow.
QList<Point> Parse(const QByteArray& out) {
    QList<Point> points;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 4) return {};
        points.append({f[0].toInt(), QString::fromUtf8(f[1]), f[2].toDouble(), f[3].toDouble()});
    }
    return points;
}

} // namespace

class TestCliPlot : public QObject {
    Q_OBJECT
  private slots:
    // One line per plotted point in row order, one decimal; both axes map values linearly into
    // the picture, y down; what is no number is left out.
    void pointsFollowTheAxes() {
        QTemporaryDir dir;
        // Data lines are rows 10 to 16; row 12 has no number in Z, row 14 none in X or Z, and row
        // 15 is left out too although its values are numbers.
        const QString file = Write(dir, "r.csv",
                                   Header + "PT,a,0,0,10\nPT,b,100,0,20\nCIR,c,25,0,x\nCIR,d,50,0,-30\n"
                                            "TXT,t,,,,,,,,1\n5,6,7,8,9\nPT,e,75,0,0\n");
        const CliResult r = RunCli({"plot", file, "--x", "X", "--y", "Z", "--points", "--size", "800x600"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.isEmpty()) QVERIFY2(QRegularExpression("^\\d+\tZ\t\\d+\\.\\d\t\\d+\\.\\d$").match(QString::fromUtf8(line)).hasMatch(), line);
        const QList<Point> p = Parse(r.out);
        QCOMPARE(p.size(), 4);
        QCOMPARE(p[0].rowNo, 10);
        QCOMPARE(p[1].rowNo, 11);
        QCOMPARE(p[2].rowNo, 13);
        QCOMPARE(p[3].rowNo, 16);
        // x = 0, 100, 50, 75 and z = 10, 20, -30, 0 on one linear mapping each.
        const double perX = (p[1].px - p[0].px) / 100, perZ = (p[1].py - p[0].py) / 10;
        // Each printed position is within 0.05 of the true one: the slopes are known to 0.01 / 100
        // and 0.1 / 10.
        QVERIFY(perX > 0);
        QVERIFY(perZ < 0); // up is smaller
        // Rows 13 and 16 have x 50 and 75 and must lie on the line through x 0 and x 100.
        QVERIFY(qAbs(p[2].px - (p[0].px + 50 * perX)) <= 0.1);
        QVERIFY(qAbs(p[3].px - (p[0].px + 75 * perX)) <= 0.1);
        // Z falls by 40 from row 10 to row 13, so y grows by 40 times -perZ; the allowance adds
        // 0.05 of rounding for each of the two printed values and 40 times 0.01 for the slope,
        // whose two endpoints, 10 apart, are each off by up to 0.05.
        QVERIFY(qAbs(p[2].py - (p[0].py - 40 * perZ)) <= 0.05 + 40 * 0.01 + 0.05);
        QVERIFY(qAbs(p[3].py - (p[0].py - 10 * perZ)) <= 0.05 + 10 * 0.01 + 0.05);
        // Points lie strictly inside the 800 by 600 picture, none on its edge.
        for (const Point& point : p) {
            QVERIFY(point.px > 0 && point.px < 800);
            QVERIFY(point.py > 0 && point.py < 600);
        }
        // The default picture is larger: the same points, spread further.
        const QList<Point> large = Parse(RunCli({"plot", file, "--x", "X", "--y", "Z", "--points"}).out);
        QCOMPARE(large.size(), 4);
        QVERIFY(large[1].px - large[0].px > p[1].px - p[0].px);
    }

    // Several Y columns: each row's points side by side, named; ROWNO by default on X; a filter.
    void columnsAndFilter() {
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + "PT,a,1,2,3\nCIR,b,4,,6\nPT,c,7,8,9\n");
        // With no --x, ROWNO is on X; row 11 has no Y, so it gives only an X point, and each row's
        // points come in --y order.
        const CliResult r = RunCli({"plot", file, "--y", "X,Y", "--points"});
        QCOMPARE(r.exitCode, 0);
        QStringList rows;
        for (const Point& point : Parse(r.out))
            rows << QStringLiteral("%1 %2").arg(point.rowNo).arg(point.column);
        QCOMPARE(rows, (QStringList{"10 X", "10 Y", "11 X", "12 X", "12 Y"}));
        // A column named twice is plotted once.
        QCOMPARE(RunCli({"plot", file, "--y", "X,Y,X", "--points"}).out, r.out);
        const CliResult filtered = RunCli({"plot", file, "--filter", "CIR", "--y", "Z", "--points"});
        QCOMPARE(filtered.exitCode, 0);
        QCOMPARE(Parse(filtered.out).size(), 1);
        // The filter keeps only the CIR row, still numbered 11.
        QCOMPARE(Parse(filtered.out)[0].rowNo, 11);
    }

    void pictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png") << "p.png" << QByteArray("\x89PNG");
        // The format follows the extension in any case: .SVG gives SVG.
        QTest::newRow("svg") << "p.SVG" << QByteArray("<?xml");
        QTest::newRow("pdf") << "p.pdf" << QByteArray("%PDF");
    }
    void pictures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + "PT,a,1,2,3\nCIR,b,4,5,6\n");
        const QString out = dir.filePath(name);
        const CliResult r = RunCli({"plot", file, "--x", "X", "--y", "Z", "--size", "640x480", "--out", out});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        QFile picture(out);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QVERIFY(picture.read(start.size()).startsWith(start));
        // A PNG has exactly the size asked for.
        if (name.endsWith(".png")) QCOMPARE(QImage(out).size(), QSize(640, 480));
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown X") << QStringList{"--x", "RADIUS", "--points"} << "Spalte RADIUS nicht gefunden.";
        // Column names are case sensitive: Z is found, z is not.
        QTest::newRow("unknown Y") << QStringList{"--y", "Z,z", "--points"} << "Spalte z nicht gefunden.";
        QTest::newRow("bad size") << QStringList{"--size", "12x", "--points"} << "Ungültige Bildgröße 12x";
        QTest::newRow("zero size") << QStringList{"--size", "0x400", "--points"} << "Ungültige Bildgröße 0x400";
        QTest::newRow("huge size") << QStringList{"--size", "20000x400", "--points"} << "Ungültige Bildgröße";
        // 16384 squared is 268435456, four times the limit of 67108864, which is 8192 squared.
        QTest::newRow("too many pixels") << QStringList{"--size", "16384x16384", "--out", "p.png"}
                                         << "Ein Bild von 16384x16384 Pixeln ist zu groß (höchstens 67108864 Pixel";
        // 8193 times 8192 is 67117056, which is 8192 over the limit: refused even when only points
        // are printed.
        QTest::newRow("too many pixels for points too") << QStringList{"--size", "8193x8192", "--points"}
                                                        << "Ein Bild von 8193x8192 Pixeln ist zu groß";
        // Empty Y columns are counted from 1, so Z,, reports column 2.
        QTest::newRow("an empty Y column") << QStringList{"--y", "Z,,", "--points"} << "Spalte 2 in --y Z,, ist leer.";
        QTest::newRow("no Y column") << QStringList{"--y", "", "--points"} << "Spalte 1 in --y  ist leer.";
        QTest::newRow("no X column") << QStringList{"--x", "", "--points"} << "Keine Spalte in --x angegeben.";
        QTest::newRow("--out twice") << QStringList{"--out", "a.png", "--out", "b.png"} << "--out given twice";
        QTest::newRow("--points twice") << QStringList{"--points", "--points"} << "--points given twice";
        QTest::newRow("no such folder") << QStringList{"--out", "/nonexistent/dir/p.png"}
                                        << "Bild /nonexistent/dir/p.png kann nicht geschrieben werden.";
        // An extension with no picture format is refused like an unwritable folder.
        QTest::newRow("unknown format") << QStringList{"--out", "p.gif"} << "Bild p.gif kann nicht geschrieben werden";
        QTest::newRow("neither") << QStringList{} << "give either --out PICTURE or --points";
        // Exactly one of --out and --points must be given.
        QTest::newRow("both") << QStringList{"--points", "--out", "p.png"} << "give either --out PICTURE or --points";
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + "PT,a,1,2,3\n");
        const CliResult r = RunCli(QStringList{"plot", file} + args);
        // Every failure is a usage error: exit 2, nothing on stdout, and the message found
        // anywhere in stderr.
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    }

    void missingFile() {
        const CliResult r = RunCli({"plot", "/nonexistent.csv", "--points"});
        QCOMPARE(r.exitCode, 2);
    }

    void help() {
        const CliResult r = RunCli({"--help"});
        // The synopsis must appear verbatim in the help text.
        QVERIFY(r.out.contains("plot FILE --x COL --y COL[,COL...] [--filter TEXT] [--size WxH] (--out PICTURE | --points)"));
    }
};

// Runs the slots under a QCoreApplication.
QTEST_GUILESS_MAIN(TestCliPlot)
#include "tst_cli_plot.moc"
