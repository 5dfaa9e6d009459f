#pragma once

#include <string>

namespace kiv {

// The temporary files this process is writing right now, so that a signal that ends the process
// (SIGINT, SIGTERM, SIGHUP) removes them instead of leaving hidden copies of an export behind.
// Adding and removing take no lock; the signal handler reads the table without one.
class LiveTemporaries {
  public:
    // Remembers the file at `nativePath` (the name's own bytes); a ticket for Forget, or -1 when
    // the table is full or the name too long (the file is then only swept up by a later write).
    static int Remember(const std::string& nativePath);
    static void Forget(int ticket);

    // Installs the handlers for SIGINT, SIGTERM and SIGHUP: they remove the live temporary files,
    // then hand the signal to the handler installed before (or end the process as the signal's
    // default does). A signal the process ignores (nohup) stays ignored. Once per process is
    // enough; further calls do nothing. Nothing on Windows, whose console signals end the process
    // on another thread.
    static void RemoveOnSignals();
};

} // namespace kiv
