#include "BackgroundLoad.h"

#include "HandlerEdge.h"
#include "LoadError.h"
#include "NativeName.h"

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct BackgroundLoad::Result {
    std::shared_ptr<kiv::LoadProgress> progress; // tells this load's result from a later one's
    QString path;
    kiv::MeasurementTable table;
    kiv::FileIdentity read;
    std::exception_ptr error;
    bool readsAppended = false;            // a read of what was appended, not a load
    std::optional<std::string> appended;   // what it found; none when the file did not only grow
};

// A detached worker may finish after its BackgroundLoad is gone: it posts through this box, which
// the destructor empties under the lock, so a post reaches a live object or none. The result itself
// is handed over in the box, under its lock, and only a bare wake-up crosses Qt's event queue: what
// a worker wrote is read by the UI thread after the same lock, a hand-over every thread checker
// sees.
struct BackgroundLoad::Mailbox {
    std::mutex lock;
    BackgroundLoad* owner = nullptr;
    std::vector<std::shared_ptr<BackgroundLoad::Result>> posted;
};

BackgroundLoad::BackgroundLoad(QObject* parent) : QObject(parent), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->owner = this;
}

BackgroundLoad::~BackgroundLoad() {
    Cancel();
    const std::lock_guard locked(mailbox_->lock);
    mailbox_->owner = nullptr;
    mailbox_->posted.clear(); // results posted before this die with it
}

void BackgroundLoad::Start(const QString& path, const std::string& filter, char separator, uint64_t maxRows,
                           std::shared_ptr<const kiv::RowTest> condition) {
    auto result = std::make_shared<Result>();
    result->path = path;
    const std::string file = NativeName::Encode(path).toStdString();
    Launch(result, [file, filter, separator, maxRows, condition](Result& result) {
        result.table.SetFilter(filter);
        result.table.LoadFromFile(file, separator, result.progress.get(), {}, &result.read);
        if (result.table.TotalRowCount() > maxRows)
            throw kiv::TooManyRowsError(file, result.table.TotalRowCount(), maxRows);
        if (condition) result.table.ShowOnly(result.table.RowsWhere(filter, *condition));
    });
}

void BackgroundLoad::StartReadAppended(const QString& path, const kiv::FileIdentity& known, const std::string& head,
                                       const std::string& tail) {
    auto result = std::make_shared<Result>();
    result->path = path;
    result->readsAppended = true;
    const std::string file = NativeName::Encode(path).toStdString();
    Launch(result, [file, known, head, tail](Result& result) {
        // A big growth is read whole, on the load's threads, rather than split on the UI thread.
        constexpr uint64_t MaxFollowedBytes = uint64_t(16) << 20;
        result.appended = kiv::ReadAppended(file, known, head, tail, &result.read, MaxFollowedBytes);
    });
}

void BackgroundLoad::Launch(const std::shared_ptr<Result>& result, std::function<void(Result&)> work) {
    Cancel();
    result->progress = std::make_shared<kiv::LoadProgress>();
    std::thread([mailbox = mailbox_, result, work = std::move(work)] {
        try {
            work(*result);
        } catch (const kiv::LoadCancelled&) {
            // Nobody waits for it: Deliver drops results of loads no longer running.
        } catch (...) {
            result->error = std::current_exception();
        }
        if (result->progress->CancelRequested()) return; // freed here, off the UI thread
        const std::lock_guard locked(mailbox->lock);
        if (!mailbox->owner) return;
        mailbox->posted.push_back(result);
        QMetaObject::invokeMethod(mailbox->owner, "DeliverPosted", Qt::QueuedConnection);
    }).detach();
    progress_ = result->progress;
    path_ = result->path;
    readingAppended_ = result->readsAppended;
}

void BackgroundLoad::Cancel() {
    if (!progress_) return;
    progress_->RequestCancel();
    progress_.reset();
    path_.clear();
}

void BackgroundLoad::DeliverPosted() {
    std::vector<std::shared_ptr<Result>> posted;
    {
        const std::lock_guard locked(mailbox_->lock);
        posted.swap(mailbox_->posted);
    }
    for (const std::shared_ptr<Result>& result : posted)
        HandlerEdge::Run([&] { Deliver(result); });
}

void BackgroundLoad::Deliver(const std::shared_ptr<Result>& result) {
    if (result->progress != progress_) return; // cancelled or replaced
    progress_.reset();
    path_.clear();
    if (result->error)
        emit failed(result->path, result->error);
    else if (!result->readsAppended)
        emit loaded(result->path, result->table, result->read);
    else if (result->appended)
        emit grown(result->path, *result->appended, result->read);
    else
        emit notGrown(result->path);
}
