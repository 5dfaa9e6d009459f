#pragma once

#include "ReportComparison.h"
#include "ReportSession.h"
#include "TableReaders.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

// A second report beside the open one, and what differs between them. The second report is a
// session of its own, so it loads in the background with progress and cancel, follows its file
// and keeps its rows as the first does. The comparison is made again on a worker whenever the
// rows of either change; while it runs it is a table reader of both sessions, so a change of
// either stops it first (and a change a session would start by itself waits for it).
class ComparedReport : public QObject {
    Q_OBJECT
  public:
    explicit ComparedReport(ReportSession& open, QObject* parent = nullptr);
    ~ComparedReport() override;

    // The second report's session: open, reload, cancel and their signals as for the first.
    ReportSession& Other() { return other_; }
    const ReportSession& Other() const { return other_; }
    // Back to the single report.
    void Close();
    void SetRules(const kiv::ComparisonRules& rules);
    const kiv::ComparisonRules& Rules() const { return rules_; }
    // The open report (A) against the other (B) as both are shown now; null while there is none:
    // no second report, or a change of either whose comparison is not done yet.
    const kiv::ReportComparison* Comparison() const { return comparison_.get(); }
    bool Comparing() const { return worker_.joinable(); }

  signals:
    // Comparison() is another: a new one, or none any more.
    void comparisonChanged();

  private:
    void Forget();
    void Restart();
    // Ends the running comparison, its result unused.
    void Stop();
    void Poll();

    ReportSession& open_;
    ReportSession other_;
    kiv::ComparisonRules rules_;
    std::unique_ptr<kiv::ReportComparison> comparison_;
    // The running comparison: the worker, what it made or why not, whether it is done, and its
    // hold on both tables.
    std::thread worker_;
    kiv::LoadProgress progress_;
    std::atomic<bool> workerDone_{false};
    std::unique_ptr<kiv::ReportComparison> result_;
    std::exception_ptr failure_;
    TableReaders::Registration readingOpen_, readingOther_;
    QTimer poll_;
};
