/*
 * Runs exports and printouts of the window's rows, one worker thread at a time.
 * ExportInteractively and Print gather the user's choices through dialogs and the preview. Start
 * and StartPrint turn them into a job capturing rows, columns and target, and RunOnWorker starts
 * it after registering as a table reader of the session. A 100 ms poll timer drives the status-bar
 * progress; once the worker marks itself done, Finish joins it and reports done, cancelled or
 * failed. A change of the rows instead calls StopForChange, which cancels the worker and joins it
 * at once.
 */
#include "ExportCommands.h"

#include "AnsiText.h"
#include "GridPages.h"
#include "HandlerEdge.h"
#include "KeyboardCommands.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "NativeName.h"
#include "PrintPreview.h"
#include "SelectionText.h"
#include "YornDBControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The export dialog: what to export and how; the file comes after.
// How many rows each choice of rows exports, for the dialog to say.
struct RowCounts {
    // selected counts the selected grid rows that exist among the shown records, shown the shown
    // records, all every table row.
    size_t selected = 0, shown = 0, all = 0;
    bool selectionMade = false; // more than the cursor's cell: the choice it starts with
};

// Appends the count with English digit grouping, e.g. 12345 rows gives "Shown rows (12,345)".
QString WithCount(const char* choice, size_t rows) {
    return QStringLiteral("%1 (%2)").arg(QLatin1String(choice),
                                         QLocale(QLocale::English).toString(qulonglong(rows)));
}

std::optional<ExportChoice> AskExportChoice(QWidget* parent, const RowCounts& counts) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Export"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* rows = new QGroupBox(QStringLiteral("Rows"), &dialog);
    auto* rowsLayout = new QVBoxLayout(rows);
    auto* selected = new QRadioButton(WithCount("Selected rows", counts.selected), rows);
    selected->setObjectName(QStringLiteral("ExportSelectedRows"));
    auto* shown = new QRadioButton(WithCount("Shown rows", counts.shown), rows);
    shown->setObjectName(QStringLiteral("ExportShownRows"));
    auto* all = new QRadioButton(WithCount("All rows", counts.all), rows);
    all->setObjectName(QStringLiteral("ExportAllRows"));
    // Selected rows cannot be chosen when no rows are selected; the dialog starts on them only
    // when more than the cursor's cell is selected, else on the shown rows.
    selected->setEnabled(counts.selected > 0);
    (counts.selectionMade ? selected : shown)->setChecked(true);
    for (QRadioButton* button : {selected, shown, all})
        rowsLayout->addWidget(button);
    layout->addWidget(rows);

    auto* columns = new QGroupBox(QStringLiteral("Columns"), &dialog);
    auto* columnsLayout = new QVBoxLayout(columns);
    auto* shownColumns = new QRadioButton(QStringLiteral("Shown columns"), columns);
    auto* allColumns = new QRadioButton(QStringLiteral("All columns"), columns);
    shownColumns->setChecked(true);
    columnsLayout->addWidget(shownColumns);
    columnsLayout->addWidget(allColumns);
    auto* titles = new QCheckBox(QStringLiteral("Column titles"), columns);
    titles->setChecked(true);
    columnsLayout->addWidget(titles);
    layout->addWidget(columns);

    auto* form = new QFormLayout;
    auto* format = new QComboBox(&dialog);
    format->addItems({QStringLiteral("CSV (comma-separated)"), QStringLiteral("TSV (tab-separated)"),
                      QStringLiteral("PDF")});
    form->addRow(QStringLiteral("Format:"), format);
    layout->addLayout(form);
    auto* bom = new QCheckBox(QStringLiteral("For spreadsheet programs"), &dialog);
    bom->setToolTip(QStringLiteral("Starts the file with a byte order mark, so spreadsheet programs read "
                                   "letters beyond ASCII right, and writes texts a spreadsheet would run "
                                   "as formulas as plain text"));
    bom->setChecked(true);
    layout->addWidget(bom);
    auto* formulaNote = new QLabel(QStringLiteral("Texts beginning with =, +, -, @, a tab or a line break get a "
                                                  "leading ' so they are not run as formulas; numbers stay "
                                                  "as they are."),
                                   &dialog);
    formulaNote->setObjectName(QStringLiteral("FormulaNote"));
    formulaNote->setWordWrap(true);
    formulaNote->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(formulaNote);
    auto* asOnScreen = new QCheckBox(QStringLiteral("As on screen"), &dialog);
    asOnScreen->setObjectName(QStringLiteral("AsOnScreen"));
    asOnScreen->setToolTip(QStringLiteral("Pages in the window's dark colours instead of white paper with "
                                          "lightened cell colours"));
    asOnScreen->setEnabled(false);
    layout->addWidget(asOnScreen);
    // The byte order mark and formula note apply to CSV (index 0) only, As on screen to PDF (index
    // 2) only; As on screen starts disabled because CSV comes first.
    HandlerEdge::Connect(format, &QComboBox::currentIndexChanged, bom, [bom, formulaNote, asOnScreen](int index) {
        bom->setEnabled(index == 0);
        formulaNote->setEnabled(index == 0);
        asOnScreen->setEnabled(index == 2);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export..."));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    ExportChoice choice;
    choice.scope = selected->isChecked() ? ExportChoice::Scope::Selected
                   : all->isChecked()    ? ExportChoice::Scope::All
                                         : ExportChoice::Scope::Shown;
    choice.allColumns = allColumns->isChecked();
    choice.titles = titles->isChecked();
    // The combo's items are in the order of ExportChoice::Format, so the index converts directly.
    choice.format = ExportChoice::Format(format->currentIndex());
    choice.byteOrderMark = bom->isChecked();
    choice.asOnScreen = asOnScreen->isChecked();
    return choice;
}

} // namespace

ExportCommands::ExportCommands(TKivMainForm& window) : QObject(&window), window_(window) {
    // The same export action goes into the grid's context menu as well.
    QAction* exportAction = KeyboardCommands::Add(window, QStringLiteral("Export..."), QKeySequence(Qt::CTRL | Qt::Key_E),
                                                  [this] { ExportInteractively(); });
    KeyboardCommands::Add(window, QStringLiteral("Print..."), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(); });
    window.DBGrid->ContextMenu()->addSeparator();
    window.DBGrid->ContextMenu()->addAction(exportAction);

    // Progress bar and Cancel stay hidden in the status bar until a job runs.
    bar_ = new QProgressBar(window.StatusBar);
    bar_->setMaximumWidth(160);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), window.StatusBar);
    cancel_->setObjectName(QStringLiteral("ExportCancel"));
    window.StatusBar->addWidget(bar_);
    window.StatusBar->addWidget(cancel_);
    bar_->hide();
    cancel_->hide();
    HandlerEdge::Connect(cancel_, &QPushButton::clicked, this, [this](bool) { Cancel(); });
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    HandlerEdge::Connect(poll_, &QTimer::timeout, this, [this](auto&&...) { Poll(); });
}

// A running job uses this object and the window's table, so it is cancelled and joined before the
// object goes.
ExportCommands::~ExportCommands() {
    if (Running()) {
        progress_.RequestCancel();
        worker_.join();
    }
}

kiv::ExportRows ExportCommands::RowsOf(ExportChoice::Scope scope) const {
    const kiv::MeasurementTable& table = window_.Cds;
    if (scope == ExportChoice::Scope::All) return kiv::ExportRows::All(table);
    if (scope == ExportChoice::Scope::Shown) return kiv::ExportRows::Shown();
    kiv::RowSelection rows;
    const std::vector<kiv::CellBlock> blocks = window_.DBGrid->SelectedBlocks();
    for (const kiv::RowRun& run : kiv::SelectedRowRuns(blocks))
        for (size_t row = run.first; row <= run.last && row < table.RecordCount(); ++row)
            rows.Add(size_t(table.Record(row).RowNo()) - 1);
    return kiv::ExportRows::Of(std::move(rows));
}

// The grid's columns: "shown" leaves out the hidden ones (ROWNO always leads); the frozen ones
// repeat at every page's left either way.
kiv::ExportColumns ExportCommands::ColumnsOf(bool allColumns) const {
    const TyornDBGrid& grid = *window_.DBGrid;
    kiv::ExportColumns columns;
    for (int field : kiv::ExportColumns::All().fields) {
        // The row-number field is kept even when its column is hidden; each field whose index lies
        // below FrozenColumns counts as frozen.
        if (!allColumns && field != kiv::MeasurementTable::RowNoField && grid.isColumnHidden(field)) continue;
        if (field < grid.FrozenColumns()) ++columns.frozen;
        columns.fields.push_back(field);
    }
    return columns;
}

void ExportCommands::ExportInteractively() {
    // Only one job at a time: while one runs this does nothing.
    if (Running()) return;
    RowCounts counts;
    // Each run is clamped to the shown records: run 5..9 with 7 records counts min(10,7) -
    // min(5,7) = 2 rows.
    for (const kiv::RowRun& run : kiv::SelectedRowRuns(window_.DBGrid->SelectedBlocks()))
        counts.selected += std::min(run.last + 1, window_.Cds.RecordCount()) -
                           std::min(run.first, window_.Cds.RecordCount());
    counts.shown = window_.Cds.RecordCount();
    counts.all = window_.Cds.TotalRowCount();
    counts.selectionMade = window_.DBGrid->SelectsMoreThanCursor();
    std::optional<ExportChoice> choice = AskExportChoice(&window_, counts);
    if (!choice) return;
    // Both tables are indexed by the format's value in the order Csv, Tsv, Pdf.
    static const char* const suffixes[] = {"csv", "tsv", "pdf"};
    static const char* const filters[] = {"CSV files (*.csv)", "TSV files (*.tsv *.txt)", "PDF files (*.pdf)"};
    const int format = int(choice->format);
    const QFileInfo shown(window_.LoadedFile());
    // The proposed file lies beside the loaded one: data/run.rpt gives data/run-export.csv for
    // CSV.
    const QString proposal = shown.dir().filePath(shown.completeBaseName() + QStringLiteral("-export.") +
                                                  QLatin1String(suffixes[format]));
    QFileDialog dialog(&window_, QStringLiteral("Export to"), proposal, QLatin1String(filters[format]));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QLatin1String(suffixes[format]));
    // Cancelling the file dialog or choosing no file ends the command without an export.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    choice->target = dialog.selectedFiles().front();
    Start(*choice);
}

bool ExportCommands::Start(const ExportChoice& choice) {
    if (Running()) return false;
    const std::string target = choice.target.toStdString();
    const std::string shown = NativeName::Encode(window_.LoadedFile()).toStdString(); // the bytes it was opened by
    // Rows and columns are taken here on the GUI thread, from the grid as it is now, before the
    // worker starts.
    kiv::ExportRows rows = RowsOf(choice.scope);
    kiv::ExportColumns columns = ColumnsOf(choice.allColumns);
    std::function<void()> job;
    if (choice.format == ExportChoice::Format::Pdf) {
        GridPages::Source source;
        source.table = &window_.Cds;
        source.rows = std::move(rows);
        source.columns = std::move(columns);
        source.fileName = window_.LoadedFile();
        source.filter = AnsiToQString(window_.Cds.Filter());
        source.titles = choice.titles;
        source.asOnScreen = choice.asOnScreen;
        // The job holds the pages through a shared pointer, so they live as long as the job.
        auto pages = std::make_shared<GridPages>(std::move(source), GridPages::DefaultPageLayout());
        job = [this, pages, target, shown] { pages->WritePdf(target, shown, &progress_); };
    } else {
        kiv::DelimitedFormat format;
        format.delimiter = choice.format == ExportChoice::Format::Csv ? kiv::Delimited::Commas : kiv::Delimited::Tabs;
        format.titles = choice.titles;
        format.byteOrderMark = choice.byteOrderMark;
        // Rows and columns are moved into the job, which reads window_.Cds and reports through
        // progress_ from the worker.
        job = [this, rows = std::move(rows), columns = std::move(columns), format, target, shown] {
            kiv::ExportDelimited(window_.Cds, rows, columns, format, target, shown, &progress_);
        };
    }
    return RunOnWorker(std::move(job), QStringLiteral("Exporting %p%"),
                       QStringLiteral("Exported to %1").arg(QFileInfo(choice.target).fileName()),
                       QStringLiteral("Export cancelled"), QStringLiteral("Export stopped: the report changed"));
}

bool ExportCommands::StartPrint(const PrintPreview::PrintRequest& request) {
    if (Running()) return false;
    // request.end is exclusive: first 2 and end 5 give 3 and "Printed 3 pages".
    const size_t pages = request.end - request.first;
    auto job = [this, request] {
        request.pages->Print(*request.printer, request.first, request.end, &progress_);
    };
    return RunOnWorker(std::move(job), QStringLiteral("Printing %p%"),
                       pages == 1 ? QStringLiteral("Printed 1 page")
                                  : QStringLiteral("Printed %1 pages").arg(pages),
                       QStringLiteral("Printing cancelled"), QStringLiteral("Printing stopped: the report changed"));
}

bool ExportCommands::RunOnWorker(std::function<void()> job, const QString& barFormat, const QString& doneNote,
                                 const QString& cancelNote, const QString& stoppedNote) {
    // Progress, cancel request, failure and done flag are shared by every job run here, so each
    // job starts them afresh.
    progress_.rowsDone = 0;
    progress_.rowsTotal = 0;
    progress_.cancelRequested = false;
    failure_ = nullptr;
    workerDone_ = false;
    doneNote_ = doneNote;
    cancelNote_ = cancelNote;
    stoppedNote_ = stoppedNote;
    // Registered before the thread starts, so that no change of the rows comes between.
    reading_ = window_.Session().Readers().Register([this] { StopForChange(); });
    // Every exception of the job is kept for Finish; workerDone_ is set last, so a poll that sees
    // the worker done finds any failure already stored.
    worker_ = std::thread([this, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            failure_ = std::current_exception();
        }
        workerDone_ = true;
    });
    bar_->setFormat(barFormat);
    bar_->setValue(0);
    bar_->show();
    cancel_->show();
    poll_->start();
    // Callers check Running first; this always starts the job.
    return true;
}

void ExportCommands::Cancel() {
    progress_.RequestCancel();
}

// Called through the reader registration before the rows change; Finish joins, so the change waits
// until the worker has stopped.
void ExportCommands::StopForChange() {
    if (!Running()) return;
    // A worker that had already written everything stays done; one cut short says why.
    cancelNote_ = stoppedNote_;
    Cancel();
    Finish(true);
}

void ExportCommands::Poll() {
    const uint64_t total = progress_.rowsTotal.load();
    // Percent of rows done, 0 while the total is unknown: 250 of 1000 gives 25.
    bar_->setValue(total ? int(progress_.rowsDone.load() * 100 / total) : 0);
    if (workerDone_) Finish();
}

void ExportCommands::Finish(bool reportLater) {
    if (!Running()) return;
    // Joined before the registration is released, so the session's readers are free only once the
    // worker is gone.
    worker_.join();
    reading_.Release();
    poll_->stop();
    bar_->hide();
    cancel_->hide();
    bool done = false;
    try {
        // No stored failure means the job ran to its end; kiv::ExportCancelled, from Cancel or
        // StopForChange, ends it as not done with the cancel note.
        if (failure_) std::rethrow_exception(failure_);
        done = true;
        window_.StatusBar->showMessage(doneNote_, 5000);
    } catch (const kiv::ExportCancelled&) {
        window_.StatusBar->showMessage(cancelNote_, 5000);
    } catch (...) {
        // failure_ is cleared before finished is emitted, while the caught exception is still
        // reported: at once through KivApplication::HandleException, or with reportLater by a
        // queued call that rethrows it inside HandlerEdge::Run.
        failure_ = nullptr;
        emit finished(false);
        if (reportLater)
            QMetaObject::invokeMethod(
                this, [failure = std::current_exception()] { HandlerEdge::Run([&] { std::rethrow_exception(failure); }); },
                Qt::QueuedConnection);
        else
            KivApplication::HandleException();
        return;
    }
    failure_ = nullptr;
    emit finished(done);
}

void ExportCommands::Print() {
    if (Running()) return;
    // Builds a source of the shown columns, leaving rows at their default; the preview gets one
    // now and the same builder through Follow.
    const auto shownRows = [this] {
        GridPages::Source source;
        source.table = &window_.Cds;
        source.columns = ColumnsOf(false);
        source.fileName = window_.LoadedFile();
        source.filter = AnsiToQString(window_.Cds.Filter());
        return source;
    };
    PrintPreview preview(shownRows(), &window_);
    preview.Follow(window_.Session(), shownRows);
    preview.exec();
    // The preview is modal; only a print request it returns starts the printout on the worker.
    if (const std::optional<PrintPreview::PrintRequest> request = preview.Request()) StartPrint(*request);
}
