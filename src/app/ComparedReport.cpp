#include "ComparedReport.h"

#include "HandlerEdge.h"

#include <utility>

ComparedReport::ComparedReport(ReportSession& open, QObject* parent) : QObject(parent), open_(open) {
    // The worker is asked whether it is done rather than posting its result through Qt's queue:
    // joining it hands the result over.
    poll_.setInterval(50);
    HandlerEdge::Connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    for (ReportSession* session : {&open_, &other_}) {
        // Row indexes of the rows before the change mean nothing after it.
        HandlerEdge::Connect(session, &ReportSession::rowsAboutToReset, this, [this] { Forget(); });
        HandlerEdge::Connect(session, &ReportSession::rowsReset, this, [this] { Restart(); });
        HandlerEdge::Connect(session, &ReportSession::rowsAppended, this, [this] { Restart(); });
    }
}

ComparedReport::~ComparedReport() {
    Stop();
}

void ComparedReport::Close() {
    Stop();
    other_.Close();
    Forget();
}

void ComparedReport::SetRules(const kiv::ComparisonRules& rules) {
    rules_ = rules;
    Forget();
    Restart();
}

void ComparedReport::Forget() {
    Stop();
    if (!comparison_) return;
    comparison_.reset();
    emit comparisonChanged();
}

void ComparedReport::Restart() {
    Stop();
    if (open_.Path().isEmpty() || other_.Path().isEmpty()) {
        Forget();
        return;
    }
    progress_.cancelRequested = false;
    workerDone_ = false;
    // Registered before the worker starts, so that no change of the rows comes between.
    readingOpen_ = open_.Readers().Register([this] { Stop(); });
    readingOther_ = other_.Readers().Register([this] { Stop(); });
    worker_ = std::thread([this, rules = rules_] {
        try {
            result_ = std::make_unique<kiv::ReportComparison>(open_.Table(), other_.Table(), rules, &progress_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        workerDone_ = true;
    });
    poll_.start();
}

void ComparedReport::Stop() {
    if (!worker_.joinable()) return;
    progress_.RequestCancel();
    worker_.join();
    poll_.stop();
    readingOpen_.Release();
    readingOther_.Release();
    result_.reset();
    failure_ = nullptr;
}

void ComparedReport::Poll() {
    if (!worker_.joinable() || !workerDone_) return;
    worker_.join();
    poll_.stop();
    readingOpen_.Release();
    readingOther_.Release();
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    comparison_ = std::move(result_);
    emit comparisonChanged();
    if (failure) std::rethrow_exception(failure); // out of memory, say: to the error report
}
