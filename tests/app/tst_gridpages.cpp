// Printed pages of the grid: the count laid out by arithmetic is the count a PDF reader finds, and
// the pages hold what the grid shows.
#include "BundledFonts.h"
#include "FileSizeLimit.h"
#include "GridPages.h"
#include "VisualStyleTable.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kiv;

namespace {

MeasurementTable Report(int rows) {
    std::string text = "PROG,Geh\xE4use\r\nDATE,15.12.2026\r\n";
    for (int i = 0; i < rows - 2; ++i)
        text += (i % 3 ? "PT,P" : "CIR,K") + std::to_string(i) + ",1.5,2,3,0,0,1\r\n";
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(text));
    return table;
}

QString Poppler(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& path) {
    const auto match = QRegularExpression(R"(Pages:\s+(\d+))").match(Poppler("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A page as PaintPage draws it on white paper, one pixel per grid pixel.
QImage PagePicture(GridPages& pages, size_t index) {
    QImage image(GridPages::DefaultPageLayout().paintRectPixels(GridPages::PixelsPerInch).size(),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    pages.PaintPage(painter, index);
    return image;
}

// The middle of a printed cell: row counts the printed rows from 0, under the page header and titles.
QPoint CellMiddle(size_t row, int column) {
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += GridFacts::DefaultColumnWidths()[size_t(c)] + 1;
    return {x + 5, 26 + 21 + int(row) * 21 + 10};
}

QColor Screen(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

} // namespace

class TestGridPages : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { RegisterBundledFonts(); }
    void layoutArithmetic();
    void pageCountMatchesTheFile_data();
    void pageCountMatchesTheFile();
    void firstPageText();
    void headerLinesLeadEveryScope_data();
    void headerLinesLeadEveryScope();
    void failureLeavesTheTargetUnchanged();
    void paperPalette();
    void headerLinesOnLaterPages();
};

// Whole rows per page; strips that fit, a too-wide column alone; frozen columns on every page.
void TestGridPages::layoutArithmetic() {
    PageLayout::Geometry g;
    g.width = 300;
    g.height = 200;
    g.headerHeight = 20;
    g.titleHeight = 21;
    g.footerHeight = 20;
    g.rowPitch = 21;
    const PageLayout layout(100, {60, 100, 100, 100, 400, 50}, 1, g);
    QCOMPARE(layout.RowsPerPage(), size_t(6)); // (200 - 61) / 21
    // Room beside the frozen column: 240 -> [1,3) [3,4) [4,5) [5,6)
    QCOMPARE(layout.PageCount(), size_t(17 * 4));
    const PageLayout::Page second = layout.PageAt(1);
    QCOMPARE(second.firstRow, size_t(0));
    QCOMPARE(second.firstColumn, size_t(3));
    QCOMPARE(second.endColumn, size_t(4));
    const PageLayout::Page last = layout.PageAt(layout.PageCount() - 1);
    QCOMPARE(last.firstRow, size_t(96));
    QCOMPARE(last.endRow, size_t(100));
    QCOMPARE(last.firstColumn, size_t(5));
    QCOMPARE(PageLayout(0, {60}, 0, g).PageCount(), size_t(1)); // an empty report still has a page
}

void TestGridPages::pageCountMatchesTheFile_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns"); // the first ones of the grid
    QTest::newRow("one page") << 5 << 4;
    QTest::newRow("rows over pages") << 200 << 6;
    QTest::newRow("all columns, several strips") << 90 << 28;
}

void TestGridPages::pageCountMatchesTheFile() {
    QFETCH(int, rows);
    QFETCH(int, columns);
    const MeasurementTable table = Report(rows);
    GridPages::Source source;
    source.table = &table;
    source.columns.fields.clear();
    for (int c = 0; c < columns; ++c)
        source.columns.fields.push_back(c);
    source.fileName = "report.csv";
    GridPages pages(source, GridPages::DefaultPageLayout());
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    pages.WritePdf(target.toStdString(), "");
    QCOMPARE(PdfPages(target), int(pages.PageCount()));
    if (columns == 28) { // the columns go on over the next pages, then the next rows
        QCOMPARE(pages.Layout().PageAt(1).firstRow, size_t(0));
        QVERIFY(pages.Layout().PageAt(1).firstColumn > 0);
    }
}

void TestGridPages::firstPageText() {
    const MeasurementTable table = Report(100);
    GridPages::Source source;
    source.table = &table;
    source.fileName = "/some/where/report.csv";
    source.filter = "P*";
    GridPages pages(source, GridPages::DefaultPageLayout());
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    pages.WritePdf(target.toStdString(), "");
    const QString first = Poppler("pdftotext", {"-f", "1", "-l", "1", "-layout", target, "-"});
    QVERIFY2(first.contains("report.csv") && first.contains("Filter: P*"), qPrintable(first));
    QVERIFY2(QRegularExpression(R"(ROWNO\s+TYPE\s+FEATNAME\s+X)").match(first).hasMatch(), qPrintable(first));
    QVERIFY2(first.contains("Gehäuse"), qPrintable(first));
    QVERIFY2(QRegularExpression(R"(3\s+CIR\s+K0\s+1.5\s+2\s+3)").match(first).hasMatch(), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("Page 1 of %1").arg(pages.PageCount())), qPrintable(first));
    // Titles repeat on every page; the columns that do not fit go on over the next pages.
    const QString next = Poppler("pdftotext", {"-f", "2", "-l", "2", "-layout", target, "-"});
    QVERIFY2(!next.contains("ROWNO") && next.contains("ORIENT") && next.contains("Page 2 of"), qPrintable(next));
    const size_t strips = size_t(pages.Layout().PageAt(0).endRow == pages.Layout().PageAt(1).endRow) *
                          (pages.PageCount() / ((100 + pages.Layout().RowsPerPage() - 1) / pages.Layout().RowsPerPage()));
    const QString band = Poppler("pdftotext", {"-f", QString::number(strips + 1), "-l", QString::number(strips + 1),
                                               "-layout", target, "-"});
    QVERIFY2(band.contains("ROWNO") && !band.contains("Gehäuse"), qPrintable(band));
}

void TestGridPages::headerLinesLeadEveryScope_data() {
    QTest::addColumn<QList<int>>("scope"); // table rows; empty: the whole report
    QTest::addColumn<QString>("firstFeature");
    QTest::addColumn<int>("printed");
    QTest::newRow("whole report") << QList<int>{} << "3\\s+CIR\\s+K0" << 40;
    QTest::newRow("rows past the header") << QList<int>{20, 23, 30} << "21\\s+CIR\\s+K18" << 9 + 3;
    QTest::newRow("a header line among them") << QList<int>{1, 20} << "21\\s+CIR\\s+K18" << 9 + 1;
}

// The printout names the part and the program through the header lines whatever rows are chosen,
// and the chosen rows follow them once each.
void TestGridPages::headerLinesLeadEveryScope() {
    QFETCH(QList<int>, scope);
    QFETCH(QString, firstFeature);
    QFETCH(int, printed);
    const MeasurementTable table = Report(40);
    GridPages::Source source;
    source.table = &table;
    source.columns.fields = {0, 1, 2, 3}; // ROWNO, TYPE, FEATNAME, X
    source.fileName = "report.csv";
    if (!scope.isEmpty()) {
        RowSelection rows;
        for (const int row : scope)
            rows.Add(size_t(row));
        source.rows = ExportRows::Of(std::move(rows));
    }
    GridPages pages(source, GridPages::DefaultPageLayout());
    QCOMPARE(pages.Layout().PageAt(pages.PageCount() - 1).endRow, size_t(printed));
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    pages.WritePdf(target.toStdString(), "");
    const QString first = Poppler("pdftotext", {"-f", "1", "-l", "1", "-layout", target, "-"});
    QVERIFY2(first.contains("Gehäuse") && first.contains("15.12.2026"), qPrintable(first));
    QVERIFY2(QRegularExpression(firstFeature).match(first).hasMatch(), qPrintable(first));
    QCOMPARE(first.count("Gehäuse"), 1);
}

void TestGridPages::failureLeavesTheTargetUnchanged() {
    const MeasurementTable table = Report(300);
    GridPages::Source source;
    source.table = &table;
    GridPages pages(source, GridPages::DefaultPageLayout());
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    try {
        const FileSizeLimit fullDisk(4096); // the pages take far more
        pages.WritePdf(target.toStdString(), "");
        QFAIL("writing to a full disk succeeded");
    } catch (const WriteError& e) {
        QVERIFY2(std::string_view(e.what()).find("nicht genügend Speicherplatz") != std::string_view::npos, e.what());
    }
    try {
        pages.WritePdf("/dev/full", "");
        QFAIL("a device was written");
    } catch (const WriteRefused& e) {
        QVERIFY2(std::string_view(e.what()).ends_with("sondern ein Gerät."), e.what());
    }
    ExportProgress progress;
    progress.RequestCancel();
    QVERIFY_THROWS_EXCEPTION(ExportCancelled, pages.WritePdf(target.toStdString(), "", &progress));
    QVERIFY_THROWS_EXCEPTION(ExportRefused, pages.WritePdf(target.toStdString(), target.toStdString()));
    QFile check(target);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.pdf"});
}

QTEST_MAIN(TestGridPages)
#include "tst_gridpages.moc"

// On paper the cells of the style's dark base colour are white and a coloured cell keeps its hue,
// lightened; as on screen every colour is the grid's. Either way the header lines' band ends with
// the table.
void TestGridPages::paperPalette() {
    const MeasurementTable table = Report(12); // printed row 11: CIR K9
    GridPages::Source source;
    source.table = &table;
    source.columns.fields = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    GridPages paperPages(source, GridPages::DefaultPageLayout());
    source.asOnScreen = true;
    GridPages screenPages(source, GridPages::DefaultPageLayout());
    const QImage paper = PagePicture(paperPages, 0);
    const QImage screen = PagePicture(screenPages, 0);
    const StyleColors style = YornSlateGray().PaintColors();

    const QPoint empty = CellMiddle(11, 9);
    QCOMPARE(paper.pixelColor(empty), QColor(Qt::white));
    QCOMPARE(screen.pixelColor(empty), Screen(ColorToRGB(style.scGrid, style)));

    // FEATNAME's right end and X's left end, clear of their texts.
    for (const QPoint feature : {CellMiddle(11, 3) - QPoint(10, 0), CellMiddle(11, 3) - QPoint(3, 0)}) {
        const QColor onPaper = paper.pixelColor(feature), onScreen = screen.pixelColor(feature);
        QVERIFY2(onScreen.hslSaturation() > 60, qPrintable(onScreen.name()));
        QVERIFY2(std::abs(onPaper.hslHue() - onScreen.hslHue()) <= 3, qPrintable(onPaper.name()));
        QVERIFY2(onPaper.lightness() > onScreen.lightness() + 60, qPrintable(onPaper.name()));
    }

    const QPoint pastTheTable = CellMiddle(0, 10) + QPoint(5, 0);
    QVERIFY(screen.pixelColor(CellMiddle(0, 9)) != QColor(Qt::white));
    QCOMPARE(screen.pixelColor(pastTheTable), QColor(Qt::white));
    QCOMPARE(paper.pixelColor(pastTheTable), QColor(Qt::white));
}

// A header line's values stay in their own columns: on a later page of columns only the values of
// that page's columns show, each at its column, as the grid shows them scrolled.
void TestGridPages::headerLinesOnLaterPages() {
    MeasurementTable table;
    std::string header = "PROG,Part";
    for (int c = 3; c < DataColumnCount; ++c)
        header += c == 16 ? ",Tol16" : ",";
    table.LoadFromBytes(ByteBuffer(header + "\r\nPT,P1,1,2,3\r\n"));
    GridPages::Source source;
    source.table = &table;
    source.columns.frozen = 1; // ROWNO on every page
    GridPages pages(source, GridPages::DefaultPageLayout());
    QVERIFY(pages.PageCount() >= 2);
    const PaperPalette paper(YornSlateGray().PaintColors());
    const QColor box = Screen(paper.Fill(HeaderBoxColor));
    size_t page = 0;
    while (page < pages.PageCount() && pages.Layout().PageAt(page).endColumn <= 16)
        ++page;
    QVERIFY(page > 0 && page < pages.PageCount());
    const PageLayout::Page strip = pages.Layout().PageAt(page);
    const QImage picture = PagePicture(pages, page);
    int x = GridFacts::DefaultColumnWidths()[0] + 1; // the left of column 16 on its page
    for (size_t c = strip.firstColumn; c < 16; ++c)
        x += GridFacts::DefaultColumnWidths()[c] + 1;
    const int y = CellMiddle(0, 0).y();
    QCOMPARE(picture.pixelColor(x + 2, y), box);
    // Left of it the line shows no value: FEATNAME's "Part" belongs to the first page.
    for (int left = GridFacts::DefaultColumnWidths()[0] + 1; left < x - 1; ++left)
        QVERIFY2(picture.pixelColor(left, y) != box, qPrintable(QString::number(left)));
    QCOMPARE(PagePicture(pages, 0).pixelColor(CellMiddle(0, 3) - QPoint(8, 0)), box); // FEATNAME's right end
}
