// Handing the report on from the window: the export command, its rows and its safety, and the
// print preview of a large report.
#include "ExportCommands.h"
#include "KivMain.h"
#include "LastResortWatch.h"
#include "PrintPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/selection.csv");

struct Window {
    // Background loading is off, so the file given to the constructor is loaded before any test
    // step uses the form.
    TKivMainForm form{TKivMainForm::Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}};
    QStringList errors;
    explicit Window(const QString& file = Fixture) {
        // The error box is replaced before OpenFile so that load errors are collected too. Each
        // message goes into errors instead of a dialog, and the destructor puts back an empty
        // handler.
        KivApplication::SetErrorBox([this](const QString& message, bool) { errors << message; });
        form.OpenFile(file);
    }
    ~Window() { KivApplication::SetErrorBox({}); }
    ExportCommands& Exports() { return *form.Exports; }
    // Selects one cell in column 3 of each given row, which is enough for the selection to touch
    // that row. The order of the list does not matter to the export.
    void SelectRows(std::initializer_list<int> rows) {
        QItemSelectionModel* selection = form.DBGrid->selectionModel();
        for (const int row : rows)
            selection->select(form.DBGrid->model()->index(row, 3), QItemSelectionModel::Select);
    }
};

// The "<missing>" marker lets a test tell an absent file from an empty one, as
// aLoadDuringAnExportWaitsForIt does.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes one PROG header line and then one PT line per requested row, each ending in CR LF. For
// 200000 rows the report has 200001 lines.
QString BigReport(const QTemporaryDir& dir, int rows) {
    QFile file(dir.filePath("big.csv"));
    file.open(QIODevice::WriteOnly);
    QByteArray text = "PROG,Big\r\n";
    for (int i = 0; i < rows; ++i)
        text += "PT,P" + QByteArray::number(i) + ",1.5,2,3,0,0,1\r\n";
    file.write(text);
    return file.fileName();
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every test function. It checks through qApp, which main constructs as a
    // LastResortWatch, that no failure was counted at notify.
    void cleanup() { QCOMPARE(static_cast<LastResortWatch*>(qApp)->failuresAtNotify, 0); }
    void commandsAreReachable();
    void previewAsOnScreen();
    void selectedRows();
    void columnsAsTheGridShowsThem_data();
    void columnsAsTheGridShowsThem();
    void refusedTargetReportsAndKeepsTheReport();
    void aLoadDuringAnExportWaitsForIt();
    void previewOfALargeReport();
    void printingRunsOnTheWorker_data();
    void printingRunsOnTheWorker();
    void pdfHeaderNamesTheFilter();
};

// Export must sit in the grid's context menu under Ctrl+E, and Print must be a window action under
// Ctrl+P.
void TestExport::commandsAreReachable() {
    Window window;
    QAction* found = nullptr;
    for (QAction* action : window.form.DBGrid->ContextMenu()->actions())
        if (action->text() == "Export...") found = action;
    QVERIFY(found);
    QCOMPARE(found->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    bool print = false;
    for (QAction* action : window.form.actions())
        print |= action->text() == "Print..." && action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_P);
    QVERIFY(print);
}

// The rows the grid's selection touches, in row order, as CSV in the background.
void TestExport::selectedRows() {
    Window window;
    // Rows 6, 0 and 2 are given out of order. The CSV must list them by row as ROWNO 1, 3 and 7,
    // since ROWNO is the row plus one.
    window.SelectRows({6, 0, 2});
    QTemporaryDir dir;
    ExportChoice choice;
    choice.scope = ExportChoice::Scope::Selected;
    choice.target = dir.filePath("out.csv");
    QSignalSpy finished(&window.Exports(), &ExportCommands::finished);
    QVERIFY(window.Exports().Start(choice));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toBool(), true);
    const QList<QByteArray> lines = Contents(choice.target).split('\n');
    QCOMPARE(lines.size(), 5); // titles, three rows, nothing after the last CR LF
    // The title line must begin with the three bytes in front of ROWNO, before any column title.
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBFROWNO,TYPE,FEATNAME,X"));
    // QVERIFY2 prints the offending line, so a wrong encoding of the non-ASCII values shows in the
    // failure.
    QVERIFY2(lines[1].startsWith("1,PROG,Gehäuse Ø12,Nr. 4711"), lines[1].constData());
    QVERIFY2(lines[2].startsWith("3,OPER,Müller"), lines[2].constData());
    QVERIFY2(lines[3].startsWith("7,"), lines[3].constData());
    QVERIFY(window.errors.isEmpty());
}

// "Shown columns" are the grid's: a hidden column stays out (ROWNO always leads); "all" takes every
// column. The frozen count is the grid's frozen columns that are exported.
void TestExport::columnsAsTheGridShowsThem_data() {
    QTest::addColumn<bool>("allColumns");
    QTest::addColumn<int>("frozen");
    QTest::addColumn<int>("expectedFrozen");
    QTest::newRow("shown, none frozen") << false << 0 << 0;
    // FEATNAME is hidden and lies within the first four columns. Of four frozen grid columns only
    // three are exported, so frozen drops to 3.
    QTest::newRow("shown, a hidden one among the frozen") << false << 4 << 3;
    // With all columns the hidden one is exported too, so the frozen count stays at 4.
    QTest::newRow("all columns") << true << 4 << 4;
}
void TestExport::columnsAsTheGridShowsThem() {
    QFETCH(bool, allColumns);
    QFETCH(int, frozen);
    QFETCH(int, expectedFrozen);
    Window window;
    TyornDBGrid& grid = *window.form.DBGrid;
    grid.setColumnHidden(kiv::MeasurementTable::FeatNameField, true);
    grid.SetFrozenColumns(frozen);
    const kiv::ExportColumns columns = window.Exports().ColumnsOf(allColumns);
    QCOMPARE(columns.fields.front(), kiv::MeasurementTable::RowNoField);
    QCOMPARE(std::count(columns.fields.begin(), columns.fields.end(), kiv::MeasurementTable::FeatNameField),
             allColumns ? 1 : 0);
    // The grid has 28 columns, and hiding FEATNAME leaves 27 when only shown columns are taken.
    QCOMPARE(columns.fields.size(), size_t(allColumns ? 28 : 27));
    QCOMPARE(columns.frozen, expectedFrozen);
}

// The export targets the very file being shown. Start still accepts the job, but finished reports
// false with exactly one error. The report's bytes must stay as they were.
void TestExport::refusedTargetReportsAndKeepsTheReport() {
    QTemporaryDir dir;
    const QString report = dir.filePath("report.csv");
    QVERIFY(QFile::copy(Fixture, report));
    const QByteArray before = Contents(report);
    Window window(report);
    ExportChoice choice;
    choice.format = ExportChoice::Format::Tsv;
    choice.target = report;
    QSignalSpy finished(&window.Exports(), &ExportCommands::finished);
    QVERIFY(window.Exports().Start(choice));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(window.errors.size(), 1);
    QVERIFY2(window.errors[0].startsWith("Der angezeigte Bericht"), qPrintable(window.errors[0]));
    QCOMPARE(Contents(report), before);
    // QDir::Hidden is included so that a leftover temporary file starting with a dot would also be
    // counted.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.csv"});
}

// The rows may not change under a running export: a new load first cancels it and waits. The
// target is then either absent or whole.
void TestExport::aLoadDuringAnExportWaitsForIt() {
    QTemporaryDir dir;
    // 200000 rows make the export long, so the OpenFile below is likely to arrive while it is
    // still running.
    Window window(BigReport(dir, 200000));
    ExportChoice choice;
    choice.scope = ExportChoice::Scope::All;
    choice.target = dir.filePath("out.csv");
    QVERIFY(window.Exports().Start(choice));
    window.form.OpenFile(Fixture);
    // Once OpenFile has returned, no export may still be running. The load therefore waited for
    // the export to be cancelled or to end.
    QVERIFY(!window.Exports().Running());
    const QByteArray written = Contents(choice.target);
    // A whole file has 200002 newlines: the title line, the PROG line and 200000 PT lines.
    QVERIFY(written == "<missing>" || written.count('\n') == 200002);
    // The directory holds big.csv, plus out.csv only if the export finished. A partial temporary
    // file would make the count wrong.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), written == "<missing>" ? 1 : 2);
}

// The page count comes from arithmetic; only the page shown is drawn.
void TestExport::previewOfALargeReport() {
    QTemporaryDir dir;
    Window window(BigReport(dir, 300000));
    GridPages::Source source;
    source.table = &window.form.Cds;
    PrintPreview preview(source, &window.form);
    // The layout is computed separately and must give the preview's own page count, with no pages
    // drawn for it.
    const GridPages pages(source, GridPages::DefaultPageLayout());
    QCOMPARE(preview.PageCount(), pages.PageCount());
    // More than 7500 pages means fewer than 40 rows fit on a page, or the columns are split into
    // several strips.
    QVERIFY(preview.PageCount() > 300000 / 40);
    preview.show();
    // Jumping to the last page must work directly, without drawing every earlier page.
    preview.ShowPage(preview.PageCount() - 1);
    QCOMPARE(preview.ShownPage(), preview.PageCount() - 1);
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
}

void TestExport::printingRunsOnTheWorker_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("printed") << false;
    QTest::newRow("cancelled") << true;
}

// The pages the print dialog asked for are painted on the worker while the window goes on; a
// cancelled printout stops between pages and is said to be cancelled.
void TestExport::printingRunsOnTheWorker() {
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    Window window(BigReport(dir, 3000));
    PrintPreview::PrintRequest request;
    // The printer and the pages are kept in shared pointers inside the request that StartPrint
    // receives.
    request.printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    request.printer->setOutputFormat(QPrinter::PdfFormat);
    request.printer->setOutputFileName(dir.filePath("printed.pdf"));
    request.printer->setPageLayout(GridPages::DefaultPageLayout());
    GridPages::Source source;
    source.table = &window.form.Cds;
    request.pages = std::make_shared<GridPages>(source, request.printer->pageLayout());
    request.first = 2;
    // Printing pages [2, 5) gives three pages, which is where "Printed 3 pages" comes from. When
    // cancelling, every page is requested so that pages still remain when Cancel arrives.
    request.end = cancel ? request.pages->PageCount() : 5;
    QSignalSpy finished(&window.Exports(), &ExportCommands::finished);
    QVERIFY(window.Exports().StartPrint(request));
    // StartPrint returns while the job is still running, which shows the printing is not done on
    // the caller's thread.
    QVERIFY(window.Exports().Running());
    if (cancel) window.Exports().Cancel();
    QTRY_COMPARE(finished.size(), 1);
    // The first argument of finished is true for a completed printout and false for a cancelled
    // one. A cancel is not reported as an error.
    QCOMPARE(finished[0][0].toBool(), !cancel);
    QVERIFY(window.errors.isEmpty());
    const QString note = window.form.StatusBar->currentMessage();
    QCOMPARE(note, cancel ? QStringLiteral("Printing cancelled") : QStringLiteral("Printed 3 pages"));
}

// The preview shows pages made for paper until "As on screen" is checked, and keeps that choice
// when the rows change.
void TestExport::previewAsOnScreen() {
    Window window;
    GridPages::Source source;
    source.table = &window.form.Cds;
    PrintPreview preview(source, &window.form);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* asOnScreen = preview.findChild<QCheckBox*>(QStringLiteral("PreviewAsOnScreen"));
    QVERIFY(asOnScreen && !asOnScreen->isChecked());
    // Measures the share of the preview's pixels whose lightness is below 110. The on-screen
    // palette is darker than the paper one, so this share rises when the box is checked.
    const auto darkShare = [&] {
        const QImage picture = preview.grab().toImage();
        qint64 dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += picture.pixelColor(x, y).lightness() < 110;
        return double(dark) / (double(picture.width()) * picture.height());
    };
    const double paper = darkShare();
    asOnScreen->setChecked(true);
    const double screen = darkShare();
    // The rise must exceed 0.01, that is one percent of all pixels. Both shares are printed if the
    // check fails.
    QVERIFY2(screen > paper + 0.01, qPrintable(QStringLiteral("%1 %2").arg(paper).arg(screen)));
    // Handing the same source in again stands for changed rows. The checked box must survive it,
    // so the share must match exactly.
    preview.SetSource(source);
    QCOMPARE(darkShare(), screen);
}

// The PDF's header names the filter as it was typed, letters beyond ASCII too.
void TestExport::pdfHeaderNamesTheFilter() {
    QTemporaryDir dir;
    Window window;
    window.form.FilterEdit->setFocus();
    window.form.FilterEdit->setText(QStringLiteral("Ø*"));
    // Return in the filter edit applies the filter, which QTRY_COMPARE then waits for on the
    // table.
    QTest::keyClick(window.form.FilterEdit, Qt::Key_Return);
    QTRY_COMPARE(window.form.Cds.Filter(), std::string("\xD8*"));
    ExportChoice choice;
    choice.format = ExportChoice::Format::Pdf;
    choice.target = dir.filePath("filtered.pdf");
    QSignalSpy finished(&window.Exports(), &ExportCommands::finished);
    QVERIFY(window.Exports().Start(choice));
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY2(finished[0][0].toBool(), qPrintable(window.errors.join('\n')));
    QProcess text;
    // Extracts only the first page's text, keeping the layout, and needs pdftotext to be found on
    // the path. The output is read as UTF-8 so that Ø can be compared.
    text.start("pdftotext", {"-f", "1", "-l", "1", "-layout", choice.target, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString first = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(first.contains(QStringLiteral("Filter: Ø*")), qPrintable(first));
}

int main(int argc, char** argv) {
    // The application object is a LastResortWatch, which is what cleanup's cast of qApp relies on.
    LastResortWatch app(argc, argv);
    TestExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
