// Pictures of the window: the render verb, and pixels of a window showing a small fixture.
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"
#include "WindowPicture.h"

#include <QLocale>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <string>

namespace {

const QString WindowFixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");
const QString Cli = QStringLiteral(KIV_BIN_DIR "/kivviewer-cli");

// A shown window with the fixture loaded, as the render verb makes it.
struct Shown {
    TKivMainForm form{TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}};
    Shown() {
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.show();
        form.OpenFile(WindowFixture);
    }
    QImage Picture() { return form.grab().toImage(); }
    // A point of a data cell, in window coordinates, dx/dy from the cell's top-left corner.
    QPoint Cell(int shownRow, int col, int dx, int dy) const {
        const TyornDBGrid& grid = *form.DBGrid;
        return grid.viewport()->mapTo(
            &form, QPoint(grid.columnViewportPosition(col) + dx, grid.rowViewportPosition(shownRow) + dy));
    }
    int RowHeight() const { return form.DBGrid->rowHeight(0); }
};

QColor At(const QImage& image, QPoint p) {
    return image.pixelColor(p);
}

} // namespace

class TestRender : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        KivApplication::SetErrorBox([](const QString& message, bool) { QFAIL(qPrintable(message)); });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }

    void cellColours() {
        Shown shown;
        shown.form.resize(1600, 546); // up to ATTR1 on screen
        QCoreApplication::processEvents();
        const QImage picture = shown.Picture();
        const int bottom = shown.RowHeight() - 2; // the cell's last pixel row, below any text
        // Line 10, a CIR row: FEATNAME in FeatNameColor, X in FeatValueColor, ATTR1 in the base colour.
        QCOMPARE(At(picture, shown.Cell(9, 2, 170, bottom)), QColor(0, 128, 0));
        QCOMPARE(At(picture, shown.Cell(9, 3, 2, bottom)), QColor(59, 166, 67));
        QCOMPARE(At(picture, shown.Cell(9, 9, 2, bottom)), QColor(75, 90, 98));
        // Line 1, a header row: the long FEATNAME box runs across the grid line into X.
        const int gridLineX = shown.form.DBGrid->columnViewportPosition(3) - 1;
        const QPoint onLine = shown.Cell(0, 0, 0, bottom) + QPoint(gridLineX, 0);
        QCOMPARE(At(picture, onLine), QColor(160, 103, 160));
        // Line 11 has no header layout: its grid line between FEATNAME and X is the grid's own.
        QVERIFY(At(picture, shown.Cell(10, 0, 0, bottom) + QPoint(gridLineX, 0)) != QColor(160, 103, 160));
    }

    void windowFrameAndStatusBar() {
        Shown shown;
        const QImage picture = shown.Picture();
        QCOMPARE(picture.size(), QSize(874, 546));
        QCOMPARE(At(picture, QPoint(5, 300)), QColor(19, 23, 26)); // client area left of the grid
        QCOMPARE(At(picture, QPoint(400, 5)), QColor(65, 71, 79)); // the top bar in scPanel
        // The status panel: the bar's colour, with the path written at its left.
        const QRect bar = shown.form.StatusBar->geometry();
        QCOMPARE(bar.height(), 25);
        QCOMPARE(At(picture, QPoint(bar.right() - 2, bar.center().y())), QColor(65, 71, 79));
        bool text = false;
        for (int x = bar.left(); x < bar.left() + 60 && !text; ++x)
            for (int y = bar.top(); y <= bar.bottom() && !text; ++y)
                text = At(picture, QPoint(x, y)) != QColor(65, 71, 79);
        QVERIFY(text);
    }

    // 12.5 is a number whatever the user's regional settings: written against the right edge.
    void decimalPointUnderCommaLocale() {
        Shown shown;
        struct Restore { // both locales as they were, however the test ends
            const QLocale qt;
            const std::string c = std::setlocale(LC_ALL, nullptr);
            ~Restore() {
                std::setlocale(LC_ALL, c.c_str());
                QLocale::setDefault(qt);
            }
        } restore;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The build makes this locale for the test (LOCPATH); without it the test proves nothing.
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"), "de_DE.UTF-8 is missing");
        QCOMPARE(std::string(std::localeconv()->decimal_point), std::string(","));
        const QImage picture = shown.Picture();

        const QColor fill(59, 166, 67); // FeatValueColor behind X of the CIR row
        const auto inked = [&](int fromX, int toX) {
            for (int x = fromX; x < toX; ++x)
                for (int y = 3; y < shown.RowHeight() - 3; ++y)
                    if (At(picture, shown.Cell(9, 3, x, y)) != fill) return true;
            return false;
        };
        const int width = shown.form.DBGrid->ColWidths(3);
        QVERIFY(!inked(0, 12));
        QVERIFY(inked(width - 14, width - 3));
    }

    void renderVerb_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QSize>("size");
        QTest::newRow("design size") << QStringList{WindowFixture} << 0 << QSize(874, 546);
        QTest::newRow("size, filter, scroll")
            << QStringList{WindowFixture, "--size", "640x400",   "--filter", "CIR",
                           "--left-col",  "3",      "--top-row", "1"}
            << 0 << QSize(640, 400);
        QTest::newRow("no such file") << QStringList{KIV_FIXTURES "/app/no-such.csv"} << 2 << QSize();
        QTest::newRow("bad size") << QStringList{WindowFixture, "--size", "640"} << 2 << QSize();
        QTest::newRow("unreadable") << QStringList{KIV_FIXTURES "/utf16-single-byte.csv"} << 1 << QSize();
    }
    void renderVerb() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString out = dir.filePath("window.png");
        QProcess cli;
        // As from a cron job or a build server: without a session, Qt's platform layer complains.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        cli.setProcessEnvironment(env);
        cli.start(Cli, QStringList{"render"} + args + QStringList{"--out", out});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), exitCode);
        if (exitCode != 0) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        // Success says nothing: scripts take any stderr output as an error report.
        QCOMPARE(cli.readAllStandardError(), QByteArray());
        const QImage picture(out);
        QCOMPARE(picture.size(), size);
        QCOMPARE(picture.pixelColor(5, size.height() / 2), QColor(19, 23, 26));
    }

    // A name whose bytes are no UTF-8 reaches the verbs as the shell gives it: bytes. QProcess
    // would turn them into U+FFFD, so the shell makes them.
    void nameThatIsNoText_data() {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("name"); // printf's form of the name's bytes
        QTest::addColumn<int>("exitCode");
        QTest::newRow("render") << "render \"$1\" --out \"$2\"" << "Pr\\374fung \\377.csv" << 0;
        QTest::newRow("render, missing") << "render \"$1x\" --out \"$2\"" << "\\377" << 2;
        QTest::newRow("dump") << "dump \"$1\"" << "Pr\\374fung \\377.csv" << 0;
    }
    void nameThatIsNoText() {
        QFETCH(QString, verb);
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString out = dir.filePath("window.png");
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        const QString script = QStringLiteral("f=$(printf '%1') && cp \"$0\" \"$f\" && set -- \"$f\" \"$1\" && "
                                              "\"$CLI\" %2; code=$?; rm -f \"$f\"; exit $code")
                                   .arg(name, verb);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CLI"), Cli);
        shell.setProcessEnvironment(env);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, WindowFixture, out});
        QVERIFY(shell.waitForFinished(60000));
        const QByteArray err = shell.readAllStandardError();
        QVERIFY2(shell.exitCode() == exitCode, err.constData());
        if (verb.startsWith(QLatin1String("render"))) {
            QCOMPARE(QImage(out).size(), exitCode == 0 ? QSize(874, 546) : QSize(0, 0));
            if (exitCode == 2) QVERIFY(err.startsWith("kivviewer-cli: no such file: \xff" "x\n"));
        } else {
            QVERIFY(shell.readAllStandardOutput().startsWith("1\t-1\tHDR\t"));
        }
    }

    void renderScrolledAndFiltered_data() {
        QTest::addColumn<int>("leftCol");
        QTest::addColumn<bool>("featNameAtLeft");
        QTest::newRow("not scrolled") << 0 << false;
        QTest::newRow("FEATNAME first") << 2 << true;
    }
    void renderScrolledAndFiltered() {
        QFETCH(int, leftCol);
        QFETCH(bool, featNameAtLeft);
        RenderRequest request;
        request.file = WindowFixture;
        request.filter = QStringLiteral("CIR");
        request.leftCol = leftCol;
        const QImage picture = RenderMainWindow(request);
        // The one CIR row: FEATNAME (green) starts at the grid's left edge once scrolled to it;
        // unscrolled, x = 20 + 170 lies in TYPE.
        bool green = false;
        for (int y = 70; y < 300 && !green; ++y)
            green = picture.pixelColor(20 + 170, y) == QColor(0, 128, 0);
        QCOMPARE(green, featNameAtLeft);
    }
};

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    TestRender test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_render.moc"
