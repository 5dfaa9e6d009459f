#pragma once

#include "ExportWriter.h"
#include "PrintPreview.h"
#include "TableReaders.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TKivMainForm;

// What the user asked for in the export dialog.
struct ExportChoice {
    enum class Scope { Selected, Shown, All };
    enum class Format { Csv, Tsv, Pdf };
    Scope scope = Scope::Shown;
    bool allColumns = false; // else the shown columns
    bool titles = true;
    Format format = Format::Csv;
    bool byteOrderMark = true; // "For spreadsheet programs"
    bool asOnScreen = false;   // PDF: the screen's colours instead of the paper palette
    QString target;
};

// Export (the grid's context menu "Export...", Ctrl+E) and print with a preview (Ctrl+P): the
// window's rows leave it as CSV, TSV, a PDF or paper. An export or a printout runs on a worker
// thread with progress and Cancel in the status bar; the window stays live. The worker is one of
// the session's table readers: a change the user makes (a load, a filter) first stops it and
// waits for it, saying so, while a followed report's growth waits until it is done; the window
// deletes this before its table for the same reason.
class ExportCommands : public QObject {
    Q_OBJECT
  public:
    explicit ExportCommands(TKivMainForm& window);
    ~ExportCommands() override;

    // The dialog, then the file dialog, then the export; nothing when either is cancelled.
    void ExportInteractively();
    // Starts an export as chosen; false when one is already running.
    bool Start(const ExportChoice& choice);
    bool Running() const { return worker_.joinable(); }
    void Cancel();
    // The preview, then the pages its print dialog asked for, printed on the worker.
    void Print();
    bool StartPrint(const PrintPreview::PrintRequest& request);

    // The rows a scope takes: the grid's selected rows as table rows, the shown rows, or all.
    kiv::ExportRows RowsOf(ExportChoice::Scope scope) const;
    // The grid's columns in grid order (without the hidden ones unless all are asked for) and how
    // many of them are frozen.
    kiv::ExportColumns ColumnsOf(bool allColumns) const;

  signals:
    // An export ended: done, cancelled or failed (the failure already went to the error report).
    void finished(bool done);

  private:
    bool RunOnWorker(std::function<void()> job, const QString& barFormat, const QString& doneNote,
                     const QString& cancelNote, const QString& stoppedNote);
    // The report is about to change under the worker: it stops, and the note says why.
    void StopForChange();
    void Poll();
    // With reportLater, a failure goes to the error report from the event loop: a change of the
    // rows that stopped the worker must not wait on a message box.
    void Finish(bool reportLater = false);

    TKivMainForm& window_;
    std::thread worker_;
    kiv::ExportProgress progress_;
    std::exception_ptr failure_;
    std::atomic<bool> workerDone_{false};
    QString doneNote_; // for the status bar when the job ends
    QString cancelNote_;
    QString stoppedNote_; // when a change of the report stopped it
    TableReaders::Registration reading_;
    QTimer* poll_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
