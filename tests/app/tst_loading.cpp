// The window's loads: in the background with progress and cancel, replaced or cut short by closing,
// reloaded by F5 or by a change on disk; and the viewer's command line.
#include "BackgroundLoad.h"
#include "ColumnLayout.h"
#include "CommandLine.h"
#include "FileWatch.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "LoadStatus.h"
#include "StyleManager.h"
#include "TableSearch.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

namespace {

// Drives the viewer's main window through its loading paths and checks what the user sees
// afterwards: the status bar, load indicator, grid, filter box, recent-file list and the error
// messages collected in messages_. Each test builds a TestForm, opens the shared 12-row fixture
// with Open, then starts a second load and acts on it by cancelling, replacing, closing,
// filtering, reloading or changing the file on disk. Big files are written so that a load is still
// running when the test acts. The command-line tests parse arguments in-process and also run the
// built binary as a separate process.
const QString WindowFixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

// Yields an empty array if the fixture cannot be opened, so a missing fixture shows up as failed
// row counts rather than here.
QByteArray FixtureBytes() {
    QFile file(WindowFixture);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates any earlier content; false when the file cannot be opened or the write comes up short.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Writes the file as a measuring program that replaces its report does: a new file renamed over it.
bool Replace(const QString& path, const QByteArray& bytes) {
    const QString fresh = path + QStringLiteral(".new");
    // The ".new" sibling sits in the same directory, and on POSIX the rename atomically replaces
    // the old name, so the watcher sees a different file under the same path.
    return Write(fresh, bytes) && std::rename(QFile::encodeName(fresh), QFile::encodeName(path)) == 0;
}

// Opens with settings enabled but counts SaveSettings calls instead of running the base save,
// which lets closingDuringLoadCancelsAndSaves check that closing saves exactly once.
class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = true, .onStep = {}}) {}
    int saves = 0;
    // Types the pattern and presses Return, which applies it; the box must hold focus for the key
    // click to reach it.
    void Filter(const QString& text) {
        FilterEdit->setFocus();
        FilterEdit->setText(text);
        QTest::keyClick(FilterEdit, Qt::Key_Return);
    }

  protected:
    void SaveSettings() override { ++saves; }
};

// Polls events until the load ends, up to QTRY_VERIFY's default timeout, so the caller sees the
// finished table.
void Open(TKivMainForm& form, const QString& path) {
    form.OpenFile(path);
    QTRY_VERIFY(!form.Loading());
}

// Key clicks go to the focused widget, so tests that press keys need the window active first.
void Show(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Maps the grid's current view row to the record's row number; with no current index (row -1) it
// returns 0. Row numbers count all rows from 1: in appendedRowsJoinTheGrid the last of 315 rows is
// found by number 315.
int32_t CurrentRowNo(const TKivMainForm& form) {
    const int row = form.DBGrid->currentIndex().row();
    return row < 0 ? 0 : form.Cds.Record(size_t(row)).RowNo();
}

// A report big enough that its load is still running when the test acts. (A FIFO would hold a load
// for as long as the test wished, but the viewer refuses anything that is not a regular file.)
class Pipe {
  public:
    // 100000 copies of 12 rows make 1,200,000 rows, which filterTypedDuringLoadHolds checks as 12
    // * Copies.
    static constexpr int Copies = 100000; // of the 12-row fixture
    // ok stays false if the write fails, and each test checks it before loading.
    explicit Pipe(const QString& path) { ok = Write(path, FixtureBytes().repeated(Copies)); }
    bool ok = false;
    bool Send(const QByteArray&) { return true; }
    void Finish() {}
};

} // namespace

class TestLoading : public QObject {
    Q_OBJECT
    QStringList messages_;
    // Replaced before every test function and data row, which deletes the previous directory and
    // its files.
    std::unique_ptr<QTemporaryDir> dir_;

    QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        // Standard locations point at test directories, so settings and recent files do not touch
        // the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Routes error messages into messages_ so a test can compare the exact text.
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }
    // Runs before each test and each data row: fresh messages and a fresh directory keep results
    // from leaking between rows.
    void init() {
        messages_.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // The percentage is done * 100 / total (120 of 1000 gives 12 %). While no rows are counted the
    // text says reading, even at 250 of 1000. Once rows are counted it shows the count with
    // thousands separators. With all bytes done and no rows it shows "0 rows".
    void progressTextNamesWhatIsDone_data() {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing yet") << quint64(1000) << quint64(0) << quint64(0) << "0 % · reading";
        QTest::newRow("reading") << quint64(1000) << quint64(120) << quint64(0) << "12 % · reading";
        QTest::newRow("read, not split") << quint64(1000) << quint64(250) << quint64(0) << "25 % · reading";
        QTest::newRow("splitting") << quint64(1000) << quint64(600) << quint64(1204551)
                                   << "60 % · 1,204,551 rows";
        QTest::newRow("no rows at all") << quint64(1000) << quint64(1000) << quint64(0) << "100 % · 0 rows";
    }
    void progressTextNamesWhatIsDone() {
        QFETCH(quint64, total);
        QFETCH(quint64, done);
        QFETCH(quint64, rows);
        QFETCH(QString, text);
        auto progress = std::make_shared<kiv::LoadProgress>();
        progress->bytesTotal = total;
        progress->bytesDone = done;
        progress->rows = rows;
        // A standalone LoadStatus following a hand-filled progress object checks the text without
        // running any load.
        LoadStatus status;
        status.Follow(progress);
        QCOMPARE(status.ProgressText(), text);
    }

    // Cancels at three moments: right after OpenFile, while a large file is still loading, and
    // after the worker has counted every row but before the new table replaces the shown one.
    void cancelLeavesEverythingAsItWas_data() {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("at once, Esc") << "at once" << false;
        QTest::newRow("mid-load, button") << "mid-load" << true;
        QTest::newRow("at the swap, Esc") << "at the swap" << false;
    }
    void cancelLeavesEverythingAsItWas() {
        QFETCH(QString, point);
        QFETCH(bool, byButton);
        TestForm form;
        Show(form);
        Open(form, WindowFixture);
        form.Filter(QStringLiteral("P*"));
        QCOMPARE(form.Cds.RecordCount(), size_t(9));
        form.DBGrid->setFocus(); // leaving the box applies the filter again: before counting
        const QStringList recent = form.RecentFiles();
        QSignalSpy resets(form.CdsModel, &QAbstractItemModel::modelReset);

        // Mid-load the file is a pipe the test feeds; otherwise a plain file.
        const QString target = Path("target.csv");
        const bool midLoad = point == QLatin1String("mid-load");
        // A large file is written even when it is not loaded, so both branches do the same setup
        // work.
        Pipe pipe(midLoad ? target : Path("unused"));
        QVERIFY(pipe.ok);
        // Two copies of the fixture give 24 rows, the count the swap case waits for.
        if (!midLoad) QVERIFY(Write(target, FixtureBytes() + FixtureBytes()));
        form.OpenFile(target);
        // Checked right after OpenFile, with no event processing in between: the load has started
        // but not finished.
        QVERIFY(form.Loading());
        // Until the swap the status bar names the report shown; the one loading is beside the bar.
        QCOMPARE(form.StatusText(), WindowFixture);
        QCOMPARE(form.LoadIndicator->LoadingPath(), QStringLiteral("Loading ") + target);
        if (midLoad) QVERIFY(pipe.Send(FixtureBytes()));
        if (point == QLatin1String("at the swap")) {
            // The table is complete; its handing over is queued behind this test's own event.
            const auto progress = form.Session().Progress();
            // The loop never runs the event loop, so the queued hand-over cannot happen before the
            // key click below; 24 is every row of the two-copy file.
            while (progress->rows.load() < 24)
                std::this_thread::yield();
        }
        if (byButton) {
            form.LoadIndicator->CancelButton->click();
        } else {
            QTest::keyClick(form.DBGrid, Qt::Key_Escape);
        }
        // Checked with no event processing after the click, so the cancel must take effect at
        // once.
        QVERIFY(!form.Loading());
        QCOMPARE(form.StatusText(), WindowFixture);
        QCOMPARE(form.RecentFiles(), recent);
        QCOMPARE(form.Cds.RecordCount(), size_t(9));
        QCOMPARE(form.FilterEdit->text(), QStringLiteral("P*"));
        // Cancelling also hides the progress bar, not only the loading state.
        QVERIFY(form.LoadIndicator->Bar->isHidden());
        if (midLoad) pipe.Finish();

        // The next load waits for the cancelled one; once it is in, nothing else came.
        const QString next = Path("next.csv");
        QVERIFY(Write(next, FixtureBytes()));
        Open(form, next);
        // Counted from before the cancelled load: one reset means the cancelled table was never
        // shown, whatever point it reached.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(form.Cds.TotalRowCount(), size_t(12));
        QCOMPARE(form.Cds.RecordCount(), size_t(9)); // the filter carried over
        // The cancelled target never enters the list; the new file goes first.
        QCOMPARE(form.RecentFiles(), (QStringList{next, WindowFixture}));
        QVERIFY(messages_.isEmpty());
    }

    // A second OpenFile during a load takes over. Until it finishes, the shown report stays in the
    // status bar. Only the 13-row second file is ever swapped in, with one model reset, and the
    // first file never reaches the recent list.
    void secondLoadReplacesFirst() {
        TestForm form;
        Open(form, WindowFixture);
        const QString first = Path("first.csv");
        Pipe pipe(first);
        QVERIFY(pipe.ok);
        QSignalSpy resets(form.CdsModel, &QAbstractItemModel::modelReset);
        form.OpenFile(first);
        QVERIFY(pipe.Send(FixtureBytes()));
        const QString second = Path("second.csv");
        QVERIFY(Write(second, FixtureBytes() + "PT,P9\r\n"));
        form.OpenFile(second);
        QCOMPARE(form.StatusText(), WindowFixture);
        QCOMPARE(form.LoadIndicator->LoadingPath(), QStringLiteral("Loading ") + second);
        pipe.Finish();
        QTRY_VERIFY(!form.Loading());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(form.Cds.TotalRowCount(), size_t(13));
        QCOMPARE(form.StatusText(), second);
        QCOMPARE(form.RecentFiles(), (QStringList{second, WindowFixture}));
    }

    void closingDuringLoadCancelsAndSaves() {
        const QString slow = Path("slow.csv");
        Pipe pipe(slow);
        QVERIFY(pipe.ok);
        {
            TestForm form;
            Show(form);
            Open(form, WindowFixture);
            form.OpenFile(slow);
            QVERIFY(pipe.Send(FixtureBytes()));
            // close() returns true while a load runs, so closing is not refused. By the time it
            // returns, the settings have been saved once and the load cancelled.
            QVERIFY(form.close());
            QCOMPARE(form.saves, 1);
            QVERIFY(!form.Loading());
            QCOMPARE(form.RecentFiles(), QStringList{WindowFixture});
            pipe.Finish(); // the window's end waits for its worker
        }
        QVERIFY(messages_.isEmpty());
    }

    void filterTypedDuringLoadHolds() {
        TestForm form;
        Show(form);
        Open(form, WindowFixture);
        form.Filter(QStringLiteral("P*"));
        const QString slow = Path("slow.csv");
        Pipe pipe(slow);
        QVERIFY(pipe.ok);
        form.OpenFile(slow);
        QVERIFY(pipe.Send(FixtureBytes()));
        // The shown rows filter at once; the table on its way gets the same filter.
        form.Filter(QStringLiteral("CIR"));
        // Only one row of the shown fixture matches CIR, so the filter applied to the old table at
        // once.
        QCOMPARE(form.Cds.RecordCount(), size_t(1));
        QVERIFY(pipe.Send(FixtureBytes()));
        pipe.Finish();
        // Longer timeout because the file holds 1,200,000 rows; one CIR row per copy leaves 100000
        // shown.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), 30000);
        QCOMPARE(form.Cds.TotalRowCount(), size_t(12 * Pipe::Copies));
        QCOMPARE(form.Cds.RecordCount(), size_t(Pipe::Copies));
        QCOMPARE(form.FilterEdit->text(), QStringLiteral("CIR"));
        QCOMPARE(form.RecentFiles(), (QStringList{slow, WindowFixture}));
    }

    // Samples progress on every timer tick while loading and checks that bytes and rows never go
    // down, and that bytes done stay within the total once the total is known (0 counts as not yet
    // known). 20000 copies of 12 rows give 240000 rows.
    void progressOnlyGrows() {
        const QString big = Path("big.csv");
        QVERIFY(Write(big, FixtureBytes().repeated(20000)));
        TestForm form;
        form.OpenFile(big);
        const auto progress = form.Session().Progress();
        uint64_t bytes = 0, rows = 0;
        bool grew = true, bounded = true;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const uint64_t b = progress->bytesDone;
            const uint64_t r = progress->rows;
            const uint64_t total = progress->bytesTotal;
            grew = grew && b >= bytes && r >= rows;
            bounded = bounded && (total == 0 || b <= total);
            bytes = b, rows = r;
        });
        // A zero interval fires whenever the event loop is free, which QTRY_VERIFY's polling gives
        // it.
        sampler.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Loading(), 20000);
        QVERIFY(grew);
        QVERIFY(bounded);
        QCOMPARE(progress->rows.load(), uint64_t(240000));
        QCOMPARE(form.Cds.TotalRowCount(), size_t(240000));
    }

    // The appended PT row matches P*, so 9 shown rows become 10 and row 5 stays current. Retyping
    // PLN as ZZZ drops row 11 from the filter, leaving 8 rows, and the cursor moves to row 9.
    void reloadKeepsFilterRowAndLeftColumn_data() {
        QTest::addColumn<int>("currentRowNo");
        QTest::addColumn<QByteArray>("newText");
        QTest::addColumn<int>("shownRows");
        QTest::addColumn<int>("expectedRowNo");
        QByteArray appended = FixtureBytes() + "PT,P9\r\n";
        QByteArray retyped = FixtureBytes();
        retyped.replace("PLN,E1", "ZZZ,E1");
        QTest::newRow("row still shown") << 5 << appended << 10 << 5;
        QTest::newRow("row no longer shown: the nearest") << 11 << retyped << 8 << 9;
    }
    void reloadKeepsFilterRowAndLeftColumn() {
        QFETCH(int, currentRowNo);
        QFETCH(QByteArray, newText);
        QFETCH(int, shownRows);
        QFETCH(int, expectedRowNo);
        const QString report = Path("report.csv");
        QVERIFY(Write(report, FixtureBytes()));
        TestForm form;
        Show(form);
        Open(form, report);
        form.Filter(QStringLiteral("P*"));
        form.DBGrid->setFocus();
        // RecordForLine finds the record index under the filter for a row number; the comparison
        // confirms the row is shown before it is made current.
        const size_t record = kiv::RecordForLine(form.Cds, currentRowNo);
        QCOMPARE(form.Cds.Record(record).RowNo(), currentRowNo);
        form.DBGrid->setCurrentIndex(form.CdsModel->index(int(record), 0));
        form.DBGrid->SetLeftCol(3);
        QCOMPARE(CurrentRowNo(form), currentRowNo);
        // Watching nothing leaves F5 as the only trigger, so the rewrite below cannot reload the
        // file by itself.
        form.Session().Watch().Watch({}); // F5 alone
        QVERIFY(Write(report, newText));

        QTest::keyClick(form.DBGrid, Qt::Key_F5);
        // F5 keeps the filter text, the current row (or its replacement), the left column and the
        // status path. It notes the reload, and the recent list keeps one entry.
        QTRY_VERIFY(!form.Loading());
        QCOMPARE(form.Cds.RecordCount(), size_t(shownRows));
        QCOMPARE(form.FilterEdit->text(), QStringLiteral("P*"));
        QCOMPARE(CurrentRowNo(form), expectedRowNo);
        QCOMPARE(form.DBGrid->LeftCol(), 3);
        QVERIFY(form.LoadIndicator->Note().startsWith(QStringLiteral("Reloaded ")));
        QCOMPARE(form.StatusText(), report);
        QCOMPARE(form.RecentFiles(), QStringList{report});
        QVERIFY(messages_.isEmpty());
    }

    void fileRewrittenOnDiskReloads_data() {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("written in place") << false;
        QTest::newRow("replaced by a rename") << true;
    }
    void fileRewrittenOnDiskReloads() {
        QFETCH(bool, byRename);
        const QString report = Path("report.csv");
        QVERIFY(Write(report, FixtureBytes()));
        TestForm form;
        Show(form);
        Open(form, report);
        QByteArray text = FixtureBytes();
        // Twice: after a rename the new file is watched as the old one was.
        for (int extra = 1; extra <= 2; ++extra) {
            text += "PT,P9\r\n";
            QVERIFY(byRename ? Replace(report, text) : Write(report, text));
            QTRY_COMPARE(form.Cds.TotalRowCount(), size_t(12 + extra));
            // Grown: the note says by how much.
            QVERIFY2(form.LoadIndicator->Note().startsWith(QStringLiteral("+1 rows ")), qPrintable(form.LoadIndicator->Note()));
        }
        QVERIFY(messages_.isEmpty());
    }

    // Rows appended to the shown report come into the grid without a reset: under the filter, with
    // the note; the cursor on the last shown row follows to the new last row and the end stays in
    // view, a cursor elsewhere stays with the view.
    // Columns hidden as empty come back when appended rows fill them.
    void appendedRowsShowTheColumnsTheyFill() {
        const QString report = Path("report.csv");
        // Nine PROG lines plus 33 PT lines make 42 rows; only their first few fields hold values,
        // so hiding empty columns hides some.
        QByteArray text = QByteArray("PROG,Housing\r\n").repeated(9);
        for (int i = 0; i < 33; ++i)
            text += "PT,P" + QByteArray::number(i) + ",1,2,3\r\n";
        QVERIFY(Write(report, text));
        TestForm form;
        Show(form);
        Open(form, report);
        form.Columns->SetHideEmptyColumns(true);
        const int lastColumn = kiv::MeasurementTable::LastTextField;
        int hiddenColumns = 0;
        for (int field = kiv::MeasurementTable::TypeField; field <= lastColumn; ++field)
            hiddenColumns += form.DBGrid->isColumnHidden(field);
        QVERIFY(hiddenColumns > 0);
        QFile file(report);
        QVERIFY(file.open(QIODevice::Append));
        QByteArray full = "PT,N1";
        // Fills every field from 3 to the last text field, so none of the hidden columns stays
        // empty.
        for (int field = 3; field <= lastColumn; ++field)
            full += "," + QByteArray::number(field);
        QVERIFY(file.write(full + "\r\n") > 0);
        file.close();
        // 12 + 30 + 1 is the same 43 rows: 9 + 33 plus the appended one.
        QTRY_COMPARE(form.Cds.TotalRowCount(), size_t(12 + 30 + 1));
        for (int field = kiv::MeasurementTable::TypeField; field <= lastColumn; ++field)
            QVERIFY2(!form.DBGrid->isColumnHidden(field), qPrintable(QString::number(field)));
        QVERIFY(messages_.isEmpty());
    }

    void appendedRowsJoinTheGrid_data() {
        QTest::addColumn<bool>("onLastRow");
        QTest::newRow("cursor on the last row") << true;
        QTest::newRow("cursor elsewhere") << false;
    }
    // With 300 PT rows added to the fixture's 9 P* matches, the filter shows 309 rows, so
    // lastShown is 308 and start is either 308 or 20.
    void appendedRowsJoinTheGrid() {
        QFETCH(bool, onLastRow);
        const QString report = Path("report.csv");
        QByteArray text = FixtureBytes();
        for (int i = 0; i < 300; ++i)
            text += "PT,P" + QByteArray::number(i) + ",1,2,3\r\n";
        QVERIFY(Write(report, text));
        TestForm form;
        Show(form);
        Open(form, report);
        form.Filter(QStringLiteral("P*"));
        form.DBGrid->setFocus();
        const int lastShown = int(form.Cds.RecordCount()) - 1;
        const int start = onLastRow ? lastShown : 20;
        form.DBGrid->setCurrentIndex(form.CdsModel->index(start, 2));
        form.DBGrid->scrollTo(form.CdsModel->index(start, 2));
        const int topRow = form.DBGrid->TopRow();
        const int32_t startRowNo = CurrentRowNo(form);
        QSignalSpy reset(form.CdsModel, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(form.CdsModel, &QAbstractItemModel::rowsInserted);

        QFile file(report);
        QVERIFY(file.open(QIODevice::Append));
        // Three rows are appended; PT and PLN match P* but CIR does not, so two rows reach the
        // grid while the note counts all three.
        QVERIFY(file.write("PT,N1\r\nCIR,C1\r\nPLN,N2\r\n") > 0);
        file.close();
        QTRY_COMPARE(form.Cds.TotalRowCount(), size_t(12 + 300 + 3));
        // One rowsInserted signal and no reset means the rows were added in place, keeping the
        // selection and scroll position.
        QCOMPARE(inserted.size(), 1);
        QVERIFY(reset.isEmpty());
        QCOMPARE(form.CdsModel->rowCount(), lastShown + 1 + 2); // CIR is filtered out
        QCOMPARE(form.Cds.Record(form.Cds.RecordCount() - 1).Text(2), std::string_view("N2"));
        QVERIFY2(form.LoadIndicator->Note().startsWith(QStringLiteral("+3 rows ")), qPrintable(form.LoadIndicator->Note()));
        if (onLastRow) {
            // The cursor follows from 308 to 310, the new last shown row. Session().CurrentRow()
            // counts all rows from 0, so 314 of 315, and the cell must stay in the viewport.
            QCOMPARE(form.DBGrid->currentIndex().row(), lastShown + 2);
            QCOMPARE(form.Session().CurrentRow(), form.Cds.TotalRowCount() - 1);
            const QRect cell = form.DBGrid->visualRect(form.DBGrid->currentIndex());
            QVERIFY(form.DBGrid->viewport()->rect().contains(cell.center()));
        } else {
            QCOMPARE(CurrentRowNo(form), startRowNo);
            QCOMPARE(form.DBGrid->TopRow(), topRow);
        }
        // Find and copy see the new rows.
        QCOMPARE(kiv::RecordForLine(form.Cds, 12 + 300 + 3), form.Cds.RecordCount() - 1);
        QVERIFY(messages_.isEmpty());
    }

    // A deleted file leaves the loaded rows, the status path and no error box; only the note
    // changes. Writing the file again, with 13 rows, reloads it.
    void vanishedFileKeepsRows() {
        const QString report = Path("report.csv");
        QVERIFY(Write(report, FixtureBytes()));
        TestForm form;
        Show(form);
        Open(form, report);
        QVERIFY(QFile::remove(report));
        QTRY_VERIFY(form.LoadIndicator->Note().startsWith(QStringLiteral("File gone")));
        QCOMPARE(form.Cds.TotalRowCount(), size_t(12));
        QCOMPARE(form.StatusText(), report);
        QVERIFY(messages_.isEmpty());
        // Back again, it is read again.
        QVERIFY(Write(report, FixtureBytes() + "PT,P9\r\n"));
        QTRY_COMPARE(form.Cds.TotalRowCount(), size_t(13));
        QVERIFY(messages_.isEmpty());
    }

    // The parser accepts any single name, including a missing file or a folder; the checks happen
    // when the file is opened.
    void commandLineFile_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("exists");
        QTest::newRow("existing file") << WindowFixture << true;
        QTest::newRow("missing file") << QStringLiteral(KIV_FIXTURES "/app/no-such.csv") << false;
        QTest::newRow("folder") << QStringLiteral(KIV_FIXTURES "/app") << false;
    }
    void commandLineFile() {
        QFETCH(QString, given);
        QFETCH(bool, exists);
        const CommandLine command = ParseCommandLine({QStringLiteral("kivviewer"), given});
        // A zero exit code means the parser asks the caller to go on and start the window.
        QVERIFY(!command.exitCode);
        QCOMPARE(command.file, given);
        TestForm form;
        Show(form);
        OpenStartFile(form, command.file);
        QTRY_VERIFY(!form.Loading());
        const QString absolute = QFileInfo(given).absoluteFilePath();
        // What the name stands for, in German; the system's text only as a detail.
        const QString said = QFileInfo(given).isDir()
                                 ? QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(absolute)
                                 : QStringLiteral("Datei %1 nicht gefunden. (No such file or directory)").arg(absolute);
        // Polled, because the error may arrive after the load state has already cleared.
        QTRY_COMPARE(messages_, exists ? QStringList{} : QStringList{said});
        QCOMPARE(form.Cds.TotalRowCount(), exists ? size_t(12) : size_t(0));
        QCOMPARE(form.RecentFiles(), exists ? QStringList{absolute} : QStringList{});
        // A failed start file still leaves the window open and empty, with nothing added to the
        // recent list.
        QVERIFY(form.isVisible());
    }

    // Help and version exit with 0 on standard output; an unknown option or two files exit with 2
    // and print usage on standard error.
    void commandLineOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: kivviewer [options] [FILE]"
                                << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: kivviewer [options] [FILE]"
                            << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Kiv Viewer 3.0.1"
                                   << "";
        QTest::newRow("unknown option") << QStringList{"--bogus", "x.csv"} << 2 << ""
                                        << "Unknown option 'bogus'.\n\nUsage: kivviewer [options] [FILE]";
        QTest::newRow("two files") << QStringList{"a.csv", "b.csv"} << 2 << ""
                                   << "Usage: kivviewer";
    }
    void commandLineOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess viewer;
        // No display at all: these answers never make a window.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        viewer.setProcessEnvironment(env);
        viewer.start(QStringLiteral(KIV_BIN_DIR "/kivviewer"), arguments);
        QVERIFY(viewer.waitForFinished(20000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(viewer.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(viewer.readAllStandardError());
        // Standard output must start with the expected text; standard error only has to contain
        // it, since an error line may come before the usage text.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any widget the tests create; the arguments also
    // reach qExec, so test functions can be picked on the command line.
    KivApplication app(argc, argv);
    TestLoading test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loading.moc"
