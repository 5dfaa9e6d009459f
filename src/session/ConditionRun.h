#pragma once

#include "LoadProgress.h"
#include "MeasurementTable.h"
#include "RowTest.h"
#include "TableReaders.h"

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Finds the rows of the shown table that a filter shows and a test holds for, on a worker thread,
// so that a condition over millions of rows never freezes the window. The worker is one of the
// table's registered readers: any change of the table stops it first, and nothing arrives then.
// Used on the window's thread.
class ConditionRun : public QObject {
    Q_OBJECT
  public:
    // Called on the window's thread with the rows found, or the failure (never LoadCancelled).
    using Done = std::function<void(std::vector<uint32_t> rows, std::exception_ptr error)>;

    explicit ConditionRun(TableReaders& readers, QObject* parent = nullptr);
    ~ConditionRun() override;

    // Starts testing (a run still going is stopped first). The table must stay alive and unchanged
    // until `done` or Stop: the registration sees to the second.
    void Start(const kiv::MeasurementTable& table, const std::string& filter,
               std::shared_ptr<const kiv::RowTest> test, Done done);
    // Ends the run and waits for its worker; `done` is not called.
    void Stop();
    bool Running() const { return work_ != nullptr; }
    // How far the run is (rows tested of the table's); null when none runs.
    std::shared_ptr<const kiv::LoadProgress> Progress() const;

  private:
    struct Work;
    void Finish(uint64_t generation);

    TableReaders& readers_;
    std::unique_ptr<Work> work_;
    uint64_t generation_ = 0;
};
