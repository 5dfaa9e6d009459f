// Every reader of the open report against every kind of change to it: exports, the print preview,
// a big copy and the panes, while the followed file grows (within the room a load leaves and past
// it), is rewritten, shrinks, or the user filters or reloads. No case may crash or race, and each
// reader either finishes on the rows it started with or stops saying why.
#include "ClipboardCopy.h"
#include "ExportCommands.h"
#include "FileWatch.h"
#include "GridPages.h"
#include "KivMain.h"
#include "LargeMemory.h"
#include "LastResortWatch.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "PrintPreview.h"
#include "SidePanes.h"
#include "YornDBControls.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A small report: nine header lines, then points and circles.
constexpr int ReportRows = 400;
// Generous: a PDF of the report under ThreadSanitizer on a busy machine takes tens of seconds.
constexpr int WaitMs = 180000;

// Builds `count` report lines numbered from `first`: each index divisible by 5 gives a CIR line
// and the rest PT lines, so Rows(0, 400) gives 80 CIR and 320 PT rows. Every value comes from the
// index alone, so the same range with another `name` of the same length gives lines of the same
// length with other values.
QByteArray Rows(int first, int count, const char* name = "P") {
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += (i % 5 ? "PT," : "CIR,") + QByteArray(name) + QByteArray::number(i) + "," + QByteArray::number(i % 97) +
                ".5,2," + QByteArray::number(i % 13) + ",0,0,1\r\n";
    return text;
}

// Nine CRLF-ended lines to match the nine header lines of a report; the test expects TotalRowCount
// to be 9 + ReportRows, so these header lines count as rows too.
const QByteArray Header = "VER,3.0\r\nPART,Housing\r\nPROG,Check\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF\r\n";

// No stored settings, so the layout cannot depend on earlier runs, and no background load, so
// OpenFile returns with the rows already in the table, which the count check straight after it
// relies on. Panes is made public for the pane readers.
class Form : public TKivMainForm {
  public:
    Form() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
    using TKivMainForm::Panes;
};

// Describes what the grid shows right now: table, loaded file and current filter. The print
// preview gets a lambda that calls this again, so after a change it reads the new state rather
// than a copy taken at the start.
GridPages::Source ShownRows(TKivMainForm& form) {
    GridPages::Source source;
    source.table = &form.Cds;
    source.fileName = form.LoadedFile();
    source.filter = QString::fromStdString(form.Cds.Filter());
    return source;
}

// A file that cannot be opened reads as the marker "<missing>", so an export that stopped and left
// no file compares equal to that marker.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Succeeds only when the file opens with `mode` (Truncate or Append) and every byte is written.
bool Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size();
}

} // namespace

class TestReadersUnderChange : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every data row. The cast relies on main constructing the application as a
    // LastResortWatch, and its failuresAtNotify count must still be zero.
    void cleanup() { QCOMPARE(static_cast<LastResortWatch*>(qApp)->failuresAtNotify, 0); }
    void readerMeetsChange_data();
    void readerMeetsChange();
};

// Seven readers times six changes gives 42 rows, each named "reader, change".
void TestReadersUnderChange::readerMeetsChange_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("change");
    for (const char* reader : {"CSV export", "TSV export", "PDF export", "print preview", "big copy", "plot open",
                               "part view open"})
        for (const char* change : {"append within the room", "append past the room", "rewrite in place",
                                   "shrink below nine lines", "filter change", "reload"})
            QTest::addRow("%s, %s", reader, change) << QString::fromLatin1(reader) << QString::fromLatin1(change);
}

// Each row writes the report, opens it in a foreground load, starts one reader, applies one change
// while the reader runs, then waits for the reader, the file size and the session to settle. It
// compares the table with a fresh load of the same bytes and then checks what the reader produced.
void TestReadersUnderChange::readerMeetsChange() {
    QFETCH(QString, reader);
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("followed.csv"));
    const QByteArray before = Header + Rows(0, ReportRows);
    QVERIFY(Write(report, before, QIODevice::Truncate));

    Form form;
    QStringList errors;
    // Error boxes are collected instead of shown, so no dialog blocks the row; the list must be
    // empty at the end.
    KivApplication::SetErrorBox([&](const QString& message, bool) { errors << message; });
    form.resize(1000, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenFile(report);
    // 9 header lines + 400 rows = 409.
    QCOMPARE(form.Cds.TotalRowCount(), size_t(9 + ReportRows));
    ReportSession& session = form.Session();
    // Rows shown under the starting filter; a completed text export must have this many lines plus
    // one for the titles.
    const size_t shownAtStart = form.Cds.RecordCount();

    // The reader starts.
    const QString target = dir.filePath(reader.startsWith(QLatin1String("PDF")) ? QStringLiteral("out.pdf")
                                                                                : QStringLiteral("out.txt"));
    // The spy exists before Start, so the finished signal cannot be missed.
    QSignalSpy exported(form.Exports, &ExportCommands::finished);
    std::unique_ptr<PrintPreview> preview;
    ClipboardCopy& copier = form.DBGrid->Copier();
    QSignalSpy copyNotes(&copier, &ClipboardCopy::note);
    std::string copyExpected;
    if (reader.endsWith(QLatin1String("export"))) {
        ExportChoice choice;
        choice.format = reader.startsWith(QLatin1String("CSV"))   ? ExportChoice::Format::Csv
                        : reader.startsWith(QLatin1String("TSV")) ? ExportChoice::Format::Tsv
                                                                  : ExportChoice::Format::Pdf;
        choice.target = target;
        QVERIFY(form.Exports->Start(choice));
    } else if (reader == QLatin1String("print preview")) {
        preview = std::make_unique<PrintPreview>(ShownRows(form), &form);
        preview->Follow(session, [&form] { return ShownRows(form); });
        preview->show();
        // Showing the last page and grabbing it forces the preview to lay out and paint every row
        // before the change comes.
        preview->ShowPage(preview->PageCount() - 1);
        preview->grab();
    } else if (reader == QLatin1String("big copy")) {
        // With the threshold at 0 and Confirm always answering yes, even this copy runs without a
        // question.
        copier.AskAboveBytes = 0;
        copier.Confirm = [](uint64_t) { return true; };
        form.DBGrid->selectAll();
        // The expected text is taken from the same selection before the copy starts, so it holds
        // the rows as they were at the start.
        copyExpected = form.CdsModel->SelectionText(form.DBGrid->SelectedBlocks(), false);
        // Clearing the clipboard first means leftover text cannot pass the comparison at the end.
        QGuiApplication::clipboard()->clear();
        form.DBGrid->CopySelection(false);
        // The copy must still be running, so that the change arrives while it reads.
        QVERIFY(copier.Running());
    } else if (reader == QLatin1String("plot open")) {
        form.Panes->Toggle(SidePanes::Plot).trigger();
        QVERIFY(form.Panes->PlotView().isVisible());
    } else {
        form.Panes->Toggle(SidePanes::Part).trigger();
        QVERIFY(form.Panes->PartView().isVisible());
    }

    // The change comes while it reads.
    QByteArray after = before;
    // A filter change and a reload leave the file's bytes alone; only the other four changes write
    // the file.
    const bool fileChanges = change != QLatin1String("filter change") && change != QLatin1String("reload");
    // Connected before the change, so a load that finishes quickly is still counted.
    QSignalSpy loaded(&session, &ReportSession::loaded);
    if (change == QLatin1String("append within the room")) {
        after += Rows(ReportRows, 20);
    } else if (change == QLatin1String("append past the room")) {
        after += Rows(ReportRows, ReportRows); // twice the rows: far more than the room a load leaves
        // Checks that the doubled file really goes beyond the growth room the first load left, so
        // this case differs from the one before.
        QVERIFY(size_t(after.size()) > kiv::WithGrowthRoom(size_t(before.size())));
    } else if (change == QLatin1String("rewrite in place")) {
        after = Header + Rows(0, ReportRows, "Q"); // as long, other values
    } else if (change == QLatin1String("shrink below nine lines")) {
        // Three lines, fewer than the nine header lines.
        after = "VER,3.0\r\nPART,Housing\r\nPROG,Check\r\n";
    }
    if (fileChanges) {
        // When the new content extends the old, only the tail is appended, as a followed log
        // grows. The other changes truncate and rewrite the file. For "append within the room"
        // this writes just rows 400 to 419.
        QVERIFY(Write(report, after.startsWith(before) ? after.mid(before.size()) : after,
                      after.startsWith(before) ? QIODevice::Append : QIODevice::Truncate));
        // Emitting the watch's signal by hand makes the session react at once, without waiting for
        // a file-system notification.
        emit session.Watch().changed(report);
    } else if (change == QLatin1String("filter change")) {
        session.SetFilter("CIR");
    } else {
        form.Reload();
    }

    // Everything settles: the reader is done one way or the other, and the rows are the new ones.
    if (reader.endsWith(QLatin1String("export"))) QTRY_VERIFY_WITH_TIMEOUT(!form.Exports->Running(), WaitMs);
    if (reader == QLatin1String("big copy")) QTRY_VERIFY_WITH_TIMEOUT(!copier.Running(), WaitMs);
    // The table's file size reaching the new length shows that the session picked up the changed
    // file.
    if (fileChanges) QTRY_COMPARE_WITH_TIMEOUT(form.Cds.FileBytes(), uint64_t(after.size()), WaitMs);
    // A reload leaves the size as it was, so its end is seen through the loaded signal instead.
    if (change == QLatin1String("reload")) QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Loading(), WaitMs);
    // The expectation is a fresh table with the same filter that loads the same bytes; the form's
    // total and shown counts must match it.
    kiv::MeasurementTable expected;
    expected.SetFilter(change == QLatin1String("filter change") ? "CIR" : "");
    expected.LoadFromBytes(kiv::ByteBuffer(std::string_view(after.constData(), size_t(after.size()))));
    QCOMPARE(form.Cds.TotalRowCount(), expected.TotalRowCount());
    QCOMPARE(form.Cds.RecordCount(), expected.RecordCount());

    // The reader finished on the rows it started with, or stopped and said so. A change the file
    // made by itself waits for it.
    const QString stopped = QStringLiteral("the report changed");
    if (reader.endsWith(QLatin1String("export"))) {
        // Every export ends with exactly one finished signal; its first argument says whether it
        // completed.
        QCOMPARE(exported.size(), 1);
        const QByteArray written = Contents(target);
        if (exported[0][0].toBool()) {
            if (reader.startsWith(QLatin1String("PDF")))
                QVERIFY(written.startsWith("%PDF") && written.trimmed().endsWith("%%EOF"));
            else
                QCOMPARE(written.count('\n'), qsizetype(shownAtStart + 1)); // and the titles
        } else {
            // Only a filter change or a reload may stop a reader, and the status bar must give the
            // reason. A change the file made by itself makes the export wait instead.
            QVERIFY(!fileChanges);
            QVERIFY(form.StatusBar->currentMessage().endsWith(stopped));
            // A stopped export leaves no file behind.
            QCOMPARE(written, QByteArray("<missing>"));
        }
    } else if (reader == QLatin1String("big copy")) {
        // With no note the copy completed, and the clipboard must hold the text of the selection
        // as it was at the start.
        if (copyNotes.isEmpty()) {
            QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                     QByteArray::fromStdString(copyExpected));
        } else {
            QVERIFY(!fileChanges);
            QVERIFY(copyNotes[0][0].toString().endsWith(stopped));
        }
    } else if (reader == QLatin1String("print preview")) {
        // The page count must equal that of fresh pages over the rows shown now, so the preview
        // followed the change. The first and last pages are then painted again.
        QCOMPARE(preview->PageCount(), GridPages(ShownRows(form), GridPages::DefaultPageLayout()).PageCount());
        preview->ShowPage(preview->PageCount() - 1);
        preview->grab();
        preview->ShowPage(0);
        preview->grab();
    } else if (reader == QLatin1String("plot open")) {
        QVERIFY(form.Panes->PlotView().isVisible());
        form.Panes->PlotView().grab();
    } else {
        kiv::PartPane& pane = form.Panes->PartView();
        // The part pane may still be rebuilding, so the test waits for it to settle. It must then
        // show as many features as the shown rows give.
        QTRY_VERIFY_WITH_TIMEOUT(pane.Settled(), WaitMs);
        kiv::PartPoints features;
        features.AddAllShownRows(form.Cds);
        QCOMPARE(pane.ShownFrame()->Count(), features.Size());
        pane.grab();
    }
    // Every reader has left the session's list of readers, whichever way it ended.
    QVERIFY(session.Readers().Empty());
    QCOMPARE(errors, QStringList());
    KivApplication::SetErrorBox({});
}

int main(int argc, char** argv) {
    LastResortWatch app(argc, argv);
    TestReadersUnderChange test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readersunderchange.moc"
