// Printed pages of the grid: the count laid out by arithmetic is the count a PDF reader finds, and
// the pages hold what the grid shows.
#include "BundledFonts.h"
#include "FileSizeLimit.h"
#include "GridPages.h"

#include <QFile>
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
