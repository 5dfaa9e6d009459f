#pragma once

#include <functional>
#include <utility>

// Qt documents an exception that travels through its own code (a signal's emission, the caller
// of an event handler) as undefined. Every handler that Qt calls and that can fail is wrapped
// here: the exception stops at the handler's edge and goes to the application's error report.
namespace HandlerEdge {

// Called from inside a catch block; shows the exception being handled. The application installs
// its error report at start; until then a failure is rethrown to the caller.
using Report = std::function<void()>;
void SetReport(Report report);
void ReportCurrentException();

// Runs the handler now and reports what it throws.
template <typename Handler>
void Run(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportCurrentException();
    }
}

// A handler to connect to a signal: takes the signal's arguments, reports what it throws.
template <typename Handler>
auto Guard(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        Run([&] { handler(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace HandlerEdge
