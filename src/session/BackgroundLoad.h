#pragma once

#include "LoadProgress.h"
#include "MeasurementFile.h"
#include "MeasurementTable.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// Loads a measurement file on a thread of its own into a fresh table, so the window stays live.
// The table is built whole, filter view included, before it is handed over on the UI thread: the
// receiver swaps it in one step and the grid never sees a half-built table.
//
// Threads: the worker owns the fresh table until `loaded` is emitted on the UI thread, which
// then owns it. The window's own table is never touched by the worker. Workers are never waited
// for: a cancelled or replaced load ends at its next cancel check, or, stuck in the kernel on a
// hung disk, whenever the kernel lets it; either way it finishes alone and its result is dropped.
// So a new load starts at once and closing never waits.
class BackgroundLoad : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundLoad(QObject* parent = nullptr);
    ~BackgroundLoad() override;

    // Starts loading the file; a load still running is cancelled first. The fresh table starts
    // with the filter (UTF-8, as the filter box holds it), so its view is built on the worker too.
    // A file of more than maxRows rows fails with kiv::TooManyRowsError. With a condition, the
    // shown rows are narrowed to those it holds for, on the worker too.
    void Start(const QString& path, const std::string& filter, char separator, uint64_t maxRows = UINT64_MAX,
               std::shared_ptr<const kiv::RowTest> condition = nullptr);
    // Reads on a worker what was appended to the file since a load or an earlier such read saw it
    // (`known`, its first bytes `head`, its last bytes `tail`): `grown` brings the new bytes,
    // `notGrown` says the file did not only grow (it must be read whole), `failed` why it could not
    // be read. Runs as a load: Running() meanwhile, Cancel() drops it.
    void StartReadAppended(const QString& path, const kiv::FileIdentity& known, const std::string& head,
                           const std::string& tail);
    // Stops the running load: nothing of it arrives any more. Does not wait for the thread.
    void Cancel();
    bool Running() const { return progress_ != nullptr; }
    // Whether what runs is a read of what was appended rather than a load.
    bool ReadingAppended() const { return Running() && readingAppended_; }
    QString Path() const { return path_; }
    // How far the running load is; null when none runs.
    std::shared_ptr<const kiv::LoadProgress> Progress() const { return progress_; }

  signals:
    // On the UI thread, once per load that was neither cancelled nor replaced. The receiver takes
    // the table's rows (swap); what it leaves there is freed. `read` tells what was read.
    void loaded(const QString& path, kiv::MeasurementTable& table, const kiv::FileIdentity& read);
    void failed(const QString& path, std::exception_ptr error);
    void grown(const QString& path, const std::string& appended, const kiv::FileIdentity& read);
    void notGrown(const QString& path);

  private slots:
    // Called by name from a worker's queued wake-up; takes every result posted since.
    void DeliverPosted();

  private:
    struct Result;
    struct Mailbox;
    // Runs the work on a detached worker and posts its result to Deliver.
    void Launch(const std::shared_ptr<Result>& result, std::function<void(Result&)> work);
    void Deliver(const std::shared_ptr<Result>& result);

    std::shared_ptr<kiv::LoadProgress> progress_; // the running load's, shared with its worker
    std::shared_ptr<Mailbox> mailbox_;            // where workers post; emptied when this goes
    QString path_;
    bool readingAppended_ = false;
};
