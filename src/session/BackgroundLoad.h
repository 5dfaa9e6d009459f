#pragma once

#include "LoadProgress.h"
#include "MeasurementTable.h"

#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <string>
#include <thread>

// Loads a measurement file on a thread of its own into a fresh table, so the window stays live.
// The table is built whole, filter view included, before it is handed over on the UI thread: the
// receiver swaps it in one step and the grid never sees a half-built table.
//
// Threads: the worker owns the fresh table until `loaded` is emitted on the UI thread, which
// then owns it. The window's own table is never touched by the worker. A cancelled or replaced
// load ends at its next cancel check; its result is dropped. Each worker first joins the one it
// replaced, so at most one table is being built at a time, and the destructor joins the last.
class BackgroundLoad : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundLoad(QObject* parent = nullptr);
    ~BackgroundLoad() override;

    // Starts loading the file; a load still running is cancelled first. The fresh table starts
    // with the filter (UTF-8, as the filter box holds it), so its view is built on the worker too.
    void Start(const QString& path, const std::string& filter, char separator);
    // Stops the running load: nothing of it arrives any more. Does not wait for the thread.
    void Cancel();
    bool Running() const { return progress_ != nullptr; }
    QString Path() const { return path_; }
    // How far the running load is; null when none runs.
    std::shared_ptr<const kiv::LoadProgress> Progress() const { return progress_; }

  signals:
    // On the UI thread, once per load that was neither cancelled nor replaced. The receiver takes
    // the table's rows (swap); what it leaves there is freed.
    void loaded(const QString& path, kiv::MeasurementTable& table);
    void failed(const QString& path, std::exception_ptr error);

  private:
    struct Result;
    void Deliver(const std::shared_ptr<Result>& result);

    std::shared_ptr<kiv::LoadProgress> progress_; // the running load's, shared with its worker
    QString path_;
    std::thread worker_;
};
