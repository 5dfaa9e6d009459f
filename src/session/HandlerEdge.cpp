/*
 * Holds the installed report in a function-local static; with none installed, the handled
 * exception is rethrown.
 */
#include "HandlerEdge.h"

namespace HandlerEdge {

namespace {

Report& ReportSink() {
    static Report report;
    return report;
}

} // namespace

void SetReport(Report report) {
    ReportSink() = std::move(report);
}

void ReportCurrentException() {
    if (!ReportSink()) throw;
    ReportSink()();
}

} // namespace HandlerEdge
