// Runs the real kivviewer-cli view: --points is the contract scripts and tests rely on.
#include "CliRun.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Nine header lines (a feature with numbers among them), then the report's own lines from line 10.
const QByteArray Header = "VER,3.0\n1,2,3\nPT,h,1,2,3\nb\nc\nd\ne\nf\ng\n";
// Features at (0,0,0) and (10,10,0); a tolerance, a circle with no X and a text row in between.
const QByteArray Features = "PT,a,0,0,0,0,0,1\nTOL,t,1,2,3\nPT-C,b,10,10,0\nCIR,c,x,0,0\nTXT,n,,,,,,,,1\n5,6,7,8,9\n";

} // namespace

class TestCliView : public QObject {
    Q_OBJECT
  private slots:
    // One line per drawn feature in row order, its centre in the picture, y down, one decimal.
    // 800 x 600 leaves a view area of 668 x 600 beside the legend; 24 pixels of margin.
    void pointsPerProjection_data() {
        QTest::addColumn<QString>("projection");
        QTest::addColumn<QByteArray>("expected");
        // 10 units over 552 pixels on both axes, centred at (334, 300).
        QTest::newRow("top") << "top" << QByteArray("10\tPT\t58.0\t576.0\n12\tPT-C\t610.0\t24.0\n");
        // Flat in Z: 10 units over 620 pixels across.
        QTest::newRow("front") << "front" << QByteArray("10\tPT\t24.0\t300.0\n12\tPT-C\t644.0\t300.0\n");
        QTest::newRow("side") << "side" << QByteArray("10\tPT\t24.0\t300.0\n12\tPT-C\t644.0\t300.0\n");
        // Along (-1, 1, -1) the two lie on one horizontal line, 10 * sqrt(2) units apart.
        QTest::newRow("iso") << "iso" << QByteArray("10\tPT\t24.0\t300.0\n12\tPT-C\t644.0\t300.0\n");
    }
    void pointsPerProjection() {
        QFETCH(QString, projection);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + Features);
        const CliResult r = RunCli({"view", file, "--projection", projection, "--size", "800x600", "--points"});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, expected);
    }

    void filterAndDefaults() {
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + Features + "CIR,d,5,5,5,0,0,1\n");
        const CliResult all = RunCli({"view", file, "--points"});
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(all.out.count('\n'), 3);
        const CliResult circles = RunCli({"view", file, "--filter", "CIR", "--points"});
        QCOMPARE(circles.exitCode, 0);
        // One feature alone sits in the middle of the default picture's view area.
        QCOMPARE(circles.out, QByteArray("16\tCIR\t534.0\t400.0\n"));
    }

    // Every feature is listed, inside the view area, at every size the command takes, whatever
    // its coordinates: at the origin among others, across the whole of the doubles, a few ulps
    // apart. The view area is the picture less the legend's 132 pixels, at least one.
    void everyFeatureAtEverySize_data() {
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<QString>("size");
        const std::pair<const char*, QByteArray> reports[] = {
            {"origin among others", "PT,a,0,0,0\nPT,b,3,0,0\nPT,c,0,7,0\nPT,d,0,0,2\n"},
            {"whole of the doubles", "PT,a,1.797e308,-1.797e308,1.797e308\nPT,b,-1.797e308,1.797e308,-1.797e308\n"
                                     "PT,c,1.797e308,1.797e308,1.797e308\nPT,d,0,0,0\n"},
            {"ulps apart", "PT,a,1,1,1\nPT,b,1.0000000000000002,1,1\nPT,c,1,1.0000000000000004,0.9999999999999999\n"},
        };
        for (const auto& [name, features] : reports)
            for (const char* size : {"1x1", "120x80", "640x480"})
                QTest::addRow("%s, %s", name, size) << features << QString::fromLatin1(size);
    }
    void everyFeatureAtEverySize() {
        QFETCH(QByteArray, features);
        QFETCH(QString, size);
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + features);
        const int width = size.section('x', 0, 0).toInt(), height = size.section('x', 1).toInt();
        const double areaWidth = std::max(1, width - 132);
        for (const char* projection : {"top", "front", "side", "iso"}) {
            const CliResult r = RunCli({"view", file, "--projection", projection, "--size", size, "--points"});
            QCOMPARE(r.exitCode, 0);
            const QList<QByteArray> lines = r.out.trimmed().split('\n');
            QCOMPARE(lines.size(), features.count('\n'));
            for (const QByteArray& line : lines) {
                const QList<QByteArray> f = line.split('\t');
                QCOMPARE(f.size(), 4);
                const double x = f[2].toDouble(), y = f[3].toDouble();
                QVERIFY2(x >= 0 && x <= areaWidth && y >= 0 && y <= height, (projection + (" " + line)).constData());
            }
        }
    }

    void pictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png") << "p.png" << QByteArray("\x89PNG");
        QTest::newRow("svg") << "p.svg" << QByteArray("<?xml");
        QTest::newRow("pdf") << "p.PDF" << QByteArray("%PDF");
    }
    void pictures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + Features);
        const QString out = dir.filePath(name);
        const CliResult r = RunCli({"view", file, "--projection", "front", "--size", "640x480", "--out", out});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exitCode, 0);
        QFile picture(out);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QVERIFY(picture.read(start.size()).startsWith(start));
        if (name.endsWith(".png")) {
            const QImage image(out);
            QCOMPARE(image.size(), QSize(640, 480));
            // The point's dot, in its type's colour, at its place: (24, 240) in the area of 508 x 480.
            QCOMPARE(image.pixelColor(24, 240), QColor(0x1F, 0x77, 0xB4));
        }
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown projection") << QStringList{"--projection", "oblique", "--points"}
                                            << "Ansicht oblique unbekannt (top, front, side oder iso).";
        QTest::newRow("bad size") << QStringList{"--size", "12x", "--points"} << "Ungültige Bildgröße 12x";
        QTest::newRow("no such folder") << QStringList{"--out", "/nonexistent/dir/p.png"}
                                        << "Bild /nonexistent/dir/p.png kann nicht geschrieben werden.";
        QTest::newRow("unknown format") << QStringList{"--out", "p.gif"} << "Bild p.gif kann nicht geschrieben werden";
        QTest::newRow("neither") << QStringList{} << "give either --out PICTURE or --points";
        QTest::newRow("both") << QStringList{"--points", "--out", "p.png"} << "give either --out PICTURE or --points";
        QTest::newRow("no value") << QStringList{"--points", "--projection"} << "--projection needs a value";
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = Write(dir, "r.csv", Header + Features);
        const CliResult r = RunCli(QStringList{"view", file} + args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    }

    void missingFile() {
        QCOMPARE(RunCli({"view", "/nonexistent.csv", "--points"}).exitCode, 2);
    }

    void help() {
        const CliResult r = RunCli({"--help"});
        QVERIFY(r.out.contains("view FILE [--projection top|front|side|iso] [--filter TEXT] [--size WxH] (--out PICTURE | --points)"));
    }
};

QTEST_GUILESS_MAIN(TestCliView)
#include "tst_cli_view.moc"
