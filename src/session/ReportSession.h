#pragma once

#include "LoadProgress.h"
#include "MeasurementTable.h"
#include "RowSelection.h"
#include "RowTest.h"
#include "TableReaders.h"

#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class BackgroundLoad;
class ConditionRun;
class FileWatch;

// The open report: its table, its path, the load that replaces it, the watch that keeps it current,
// and the row selection and cursor every view of it shares. Views present it and ask it for
// changes; none owns any of it. Qt Core only, so the rules of open, reload, cancel and follow are
// tested without a window.
//
// Order of a wholesale change: rowsAboutToReset (the old rows are still there), the change,
// rowsReset. Growth of a followed file arrives as rowsAppended instead: a file that only grew is
// followed by reading and splitting what was appended; when its last line had no line break yet
// (that row changes) the growth comes as a reset of kind AutoReload, still without reading it
// whole. While the writer is still at work (the watch reported a change before a quiet spell),
// only whole lines are taken: a last line without its break waits for its end, or for the writer
// to be quiet. A file shrunk, rewritten or replaced (its first or last 64 KiB read before changed)
// is read whole.
//
// The table changes only on the window's thread, and only inside a ChangeScope: it first stops
// every reader registered in Readers() (workers reading the rows away from the window's thread),
// and a reset's rowsReset follows however the change ends, a failed one keeping the rows it had.
// A change the file makes by itself (growth, a rewrite) is not begun while a reader is registered:
// the watch asks again later, so an export or a copy finishes on the rows it started with. The
// user's own changes (open, reload, filter, close) stop the readers.
class ReportSession : public QObject {
    Q_OBJECT
  public:
    // Why the rows are being replaced: a report opened, the shown one read again (asked for, or
    // by itself on a change on disk), or another filter over the same rows.
    enum class LoadKind { Open, Reload, AutoReload, Filter };

    explicit ReportSession(QObject* parent = nullptr);
    ~ReportSession() override;

    const kiv::MeasurementTable& Table() const { return table_; }
    QString Path() const { return path_; } // the report shown; empty when none

    const kiv::RowSelection& Selection() const { return selection_; }
    void SetSelection(kiv::RowSelection rows);
    size_t CurrentRow() const { return currentRow_; }
    void SetCurrentRow(size_t tableRow);

    // Off where the caller needs the rows at once (the render verb, tests): Open then loads on
    // the calling thread and raises its failures (kiv::LoadError).
    void SetBackground(bool on) { background_ = on; }
    void SetSeparator(char separator) { separator_ = separator; }
    // Reports of more rows than this are refused (kiv::TooManyRowsError) rather than shown: the
    // grid cannot reach rows past its pixel range.
    void SetRowLimit(uint64_t rows) { rowLimit_ = rows; }
    uint64_t RowLimit() const { return rowLimit_; }

    // Loads the file in place of the shown report; a load still running is cancelled first.
    void Open(const QString& path);
    // Loads the shown report again (F5); tells why not by a note when it cannot now.
    void Reload();
    // Stops the running load; the shown report stays. Emits loadCancelled when one ran. The read of
    // what a followed report gained goes on: it is no load the user waits for.
    void Cancel();
    // Shows no report any more.
    void Close();
    // Shows only the rows whose TYPE matches (MeasurementTable::SetFilter; UTF-8). With a condition
    // set, the rows are tested on a worker as SetCondition does, and the filter changes with them.
    void SetFilter(std::string_view text);
    // Shows only the rows the filter shows and the condition holds for; null shows by the filter
    // alone. The rows are tested on a worker (Narrowing(), NarrowingProgress()); the shown rows
    // change, as a reset of kind Filter, only once all are tested, and Cancel() keeps those shown.
    // The condition holds for every report opened after, and for the rows a followed file gains.
    // A failure is reported through narrowingFailed, the rows staying as they were.
    void SetCondition(std::shared_ptr<const kiv::RowTest> condition);
    // The condition the shown rows are narrowed by; null when none.
    const std::shared_ptr<const kiv::RowTest>& AppliedCondition() const { return applied_; }
    bool Narrowing() const;
    std::shared_ptr<const kiv::LoadProgress> NarrowingProgress() const;

    bool Loading() const;
    QString LoadingPath() const; // the file being loaded, while Loading()
    LoadKind LoadingKind() const { return loadKind_; }
    std::shared_ptr<const kiv::LoadProgress> Progress() const;
    // The kind of the last wholesale change, for the views reacting to rowsReset.
    LoadKind LastResetKind() const { return lastResetKind_; }
    FileWatch& Watch() { return *watch_; }
    // Where a reader of the table off the window's thread registers before it starts.
    TableReaders& Readers() { return readers_; }

  signals:
    void rowsAboutToReset();
    void rowsReset(); // the shown rows changed wholesale: open, reload, filter
    void rowsAppended(size_t firstShown, size_t count); // followed growth: shown positions [firstShown, firstShown+count)
    void selectionChanged();
    void currentRowChanged(size_t tableRow);

    void loadStarted(const QString& path, ReportSession::LoadKind kind);
    // After rowsReset of a committed load.
    void loaded(const QString& path, ReportSession::LoadKind kind);
    void loadFailed(const QString& path, std::exception_ptr error, ReportSession::LoadKind kind);
    void loadCancelled();
    // A condition's test began (again, when it replaced one running: NarrowingProgress() is new),
    // or ended (applied, failed or cancelled: AppliedCondition() tells, and conditionChanged
    // follows when it changed).
    void narrowingStarted();
    void narrowingEnded();
    // The applied condition changed (AppliedCondition()).
    void conditionChanged();
    void narrowingFailed(std::exception_ptr error);
    // A short English note for the status bar ("File gone; showing the rows read before").
    void note(const QString& text);

  private:
    class ChangeScope;
    void Start(const QString& path, LoadKind kind);
    void Commit(const QString& path, kiv::MeasurementTable& table, const kiv::FileIdentity& read, LoadKind kind);
    void Failed(const QString& path, std::exception_ptr error);
    void FileChanged();
    // Adds what was appended to the shown report (read on a worker), or reads it whole when the
    // rows cannot simply go on.
    void Grown(const QString& path, const std::string& fileAppended, const kiv::FileIdentity& read);
    void ResetCursor();
    // Tests the shown report for the filter and the wanted condition on the worker, then shows them.
    void StartNarrowing(const std::string& filter);
    // The filter last asked for: one still being tested with the condition, else the table's.
    std::string WantedFilter() const;
    // Brings a loaded table to the filter and condition now wanted.
    void Narrow(kiv::MeasurementTable& table) const;

    // Declared first, destroyed last: the loader and watch below never outlive it.
    kiv::MeasurementTable table_;
    QString path_;
    kiv::FileIdentity read_; // what the rows were read from: the file as the last load or follow saw it
    kiv::RowSelection selection_;
    size_t currentRow_ = kiv::MeasurementTable::npos;
    bool background_ = true;
    char separator_ = ',';
    uint64_t rowLimit_ = UINT64_MAX;
    bool writerQuiet_ = true; // when the running read of what was appended began
    LoadKind loadKind_ = LoadKind::Open;
    LoadKind lastResetKind_ = LoadKind::Open;
    // The condition the user asked for last, and the one the shown rows are narrowed by: they
    // differ while the rows are tested, and a cancelled test gives the wish up.
    std::shared_ptr<const kiv::RowTest> condition_, applied_;
    std::shared_ptr<const kiv::RowTest> loadCondition_; // the condition the running load applies
    std::optional<std::string> pendingFilter_;          // the filter being tested with the condition
    BackgroundLoad* loader_ = nullptr;
    ConditionRun* conditionRun_ = nullptr;
    FileWatch* watch_ = nullptr;
    // Destroyed before table_: every reader is stopped in the destructor, while the rows are there.
    TableReaders readers_;
};
