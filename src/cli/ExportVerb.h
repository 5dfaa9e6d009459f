#pragma once

#include "ExportWriter.h"
#include "Verbs.h"

#include <iostream>
#include <optional>
#include <string>

namespace kiv::cli {

// An export as the command line asks for it.
struct ExportRequest {
    std::string file;
    std::string format; // csv, tsv or pdf
    std::string filter;
    std::optional<std::string> where, sort;
    ExportRows rows = ExportRows::Shown(); // after the load: the shown rows, in the order asked for
    ExportColumns columns = ExportColumns::All();
    bool titles = true;
    bool byteOrderMark = true;
    bool asOnScreen = false; // pdf: the window's colours instead of the paper palette
    std::string out;
};

// How export comes by a PDF writer: only a program that links Qt can draw pages; the Qt-free one
// hands the whole command to one that can, and a build without Qt refuses with ExitUsage.
struct PdfExport {
    // Writes the loaded table's shown rows; an exit code.
    int (*write)(const MeasurementTable& table, const ExportRequest& request) = nullptr;
    int (*handOver)(const Args& exportArgs) = nullptr;
};

int RunExport(const Args& args, const PdfExport& pdf);

// Runs an export's writing and turns its end into the verb's exit code, saying a refusal or a
// failure on stderr: ExitUsage for a refused target, ExitReadFailed for one that could not be written.
template <typename Write> int ExportExitCode(Write&& write) {
    try {
        write();
    } catch (const ExportRefused& e) {
        std::cerr << e.what() << '\n';
        return ExitUsage;
    } catch (const WriteRefused& e) {
        std::cerr << e.what() << '\n';
        return ExitUsage;
    } catch (const WriteError& e) {
        std::cerr << e.what() << '\n';
        return ExitReadFailed;
    }
    return ExitOk;
}

} // namespace kiv::cli
