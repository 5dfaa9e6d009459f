#include "BackgroundLoad.h"

#include <QFile>

struct BackgroundLoad::Result {
    std::shared_ptr<kiv::LoadProgress> progress; // tells this load's result from a later one's
    QString path;
    kiv::MeasurementTable table;
    std::exception_ptr error;
};

BackgroundLoad::BackgroundLoad(QObject* parent) : QObject(parent) {}

BackgroundLoad::~BackgroundLoad() {
    Cancel();
    // The worker may still post its result; the queued call dies with this object.
    if (worker_.joinable()) worker_.join();
}

void BackgroundLoad::Start(const QString& path, const std::string& filter, char separator) {
    Cancel();
    auto result = std::make_shared<Result>();
    result->progress = std::make_shared<kiv::LoadProgress>();
    result->path = path;
    auto previous = std::make_shared<std::thread>(std::move(worker_));
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        worker_ = std::thread([this, previous, result, file, filter, separator] {
            // The replaced load stops at its next cancel check; waiting for it keeps one table in
            // the making at a time.
            if (previous->joinable()) previous->join();
            try {
                result->table.SetFilter(filter);
                result->table.LoadFromFile(file, separator, result->progress.get());
            } catch (const kiv::LoadCancelled&) {
                // Nobody waits for it: Deliver drops results of loads no longer running.
            } catch (...) {
                result->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
        });
    } catch (...) {
        if (previous->joinable()) previous->join(); // no thread to hand it to
        throw;
    }
    progress_ = result->progress;
    path_ = path;
}

void BackgroundLoad::Cancel() {
    if (!progress_) return;
    progress_->RequestCancel();
    progress_.reset();
    path_.clear();
}

void BackgroundLoad::Deliver(const std::shared_ptr<Result>& result) {
    if (result->progress != progress_) return; // cancelled or replaced
    progress_.reset();
    path_.clear();
    // The worker's last step was posting this call: the join is immediate.
    if (worker_.joinable()) worker_.join();
    if (result->error)
        emit failed(result->path, result->error);
    else
        emit loaded(result->path, result->table);
}
