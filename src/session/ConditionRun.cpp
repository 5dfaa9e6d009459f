#include "ConditionRun.h"

#include "HandlerEdge.h"

#include <thread>

struct ConditionRun::Work {
    std::shared_ptr<kiv::LoadProgress> progress = std::make_shared<kiv::LoadProgress>();
    std::vector<uint32_t> rows;
    std::exception_ptr error;
    Done done;
    TableReaders::Registration registration;
    std::thread thread; // last: joined before the rest goes
    ~Work() {
        if (thread.joinable()) thread.join();
    }
};

ConditionRun::ConditionRun(TableReaders& readers, QObject* parent) : QObject(parent), readers_(readers) {}

ConditionRun::~ConditionRun() {
    Stop();
}

void ConditionRun::Start(const kiv::MeasurementTable& table, const std::string& filter,
                         std::shared_ptr<const kiv::RowTest> test, Done done) {
    Stop();
    auto work = std::make_unique<Work>();
    work->done = std::move(done);
    work->registration = readers_.Register([this] { Stop(); });
    const uint64_t generation = ++generation_;
    Work* running = work.get();
    running->thread = std::thread([this, running, generation, &table, filter, test = std::move(test)] {
        try {
            running->rows = table.RowsWhere(filter, *test, 0, running->progress.get());
        } catch (const kiv::LoadCancelled&) {
            return; // stopped: Stop waits for this thread and drops the run
        } catch (...) {
            running->error = std::current_exception();
        }
        // Queued to this object: a wake-up for an object gone by then is dropped by Qt, and a stale
        // one is told by its generation. What the worker wrote is read after joining it.
        QMetaObject::invokeMethod(
            this, [this, generation] { HandlerEdge::Run([&] { Finish(generation); }); }, Qt::QueuedConnection);
    });
    work_ = std::move(work);
}

void ConditionRun::Stop() {
    if (!work_) return;
    work_->progress->RequestCancel();
    std::unique_ptr<Work> stopped = std::move(work_);
    stopped.reset(); // joins, then releases the registration
}

std::shared_ptr<const kiv::LoadProgress> ConditionRun::Progress() const {
    return work_ ? work_->progress : nullptr;
}

void ConditionRun::Finish(uint64_t generation) {
    if (!work_ || generation != generation_) return;
    std::unique_ptr<Work> finished = std::move(work_);
    finished->thread.join();
    finished->registration.Release();
    Done done = std::move(finished->done);
    std::vector<uint32_t> rows = std::move(finished->rows);
    const std::exception_ptr error = finished->error;
    finished.reset();
    done(std::move(rows), error);
}
