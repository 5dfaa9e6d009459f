// export: the shown rows written to a file as the window's export writes them.
#include "ExportVerb.h"

#include "CliLoad.h"
#include "ColumnList.h"
#include "ShownRows.h"

#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* ExportUsage =
    "usage: kivviewer-cli export FILE --format csv|tsv|pdf [--filter TEXT] [--where CONDITION] "
    "[--sort COLUMN[:desc]] [--columns COL,COL...] [--no-titles] [--no-bom] [--as-on-screen] --out PATH\n";

// The reason is printed only when one is given; the full usage text always follows.
int UsageError(const std::string& why = {}) {
    if (!why.empty()) std::cerr << "kivviewer-cli export: " << why << '\n';
    std::cerr << ExportUsage;
    return ExitUsage;
}

} // namespace

// Parses the options into an ExportRequest and checks the format combinations and the target
// before anything is loaded. Then it loads with the filter, applies --where and --sort, and hands
// the rows to the PDF writer or to the delimited writer.
int RunExport(const Args& args, const PdfExport& pdf) {
    ExportRequest request;
    bool haveFile = false;
    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg.starts_with("--") && !given.First(arg)) return UsageError(arg + " given twice");
        if (arg == "--format" && hasValue)
            request.format = args[++i];
        else if (arg == "--filter" && hasValue)
            request.filter = args[++i];
        else if (arg == "--where" && hasValue)
            request.where = args[++i];
        else if (arg == "--sort" && hasValue)
            request.sort = args[++i];
        else if (arg == "--out" && hasValue)
            request.out = args[++i];
        else if (arg == "--columns" && hasValue) {
            std::string problem;
            auto fields = ReadColumnList(args[++i], problem);
            if (!fields) return UsageError(problem);
            // ROWNO always leads.
            request.columns.fields = {MeasurementTable::RowNoField};
            // ROWNO is skipped in the list so it appears once: "X,ROWNO" gives ROWNO, X.
            for (const int field : *fields)
                if (field != MeasurementTable::RowNoField) request.columns.fields.push_back(field);
        } else if (arg == "--no-titles")
            request.titles = false;
        else if (arg == "--no-bom")
            request.byteOrderMark = false;
        else if (arg == "--as-on-screen")
            request.asOnScreen = true;
        else if (!haveFile && (arg.empty() || arg[0] != '-' || arg == "-")) {
            request.file = arg;
            haveFile = true;
        } else
            return UsageError();
    }
    // FILE and --out are both required. The format is checked afterwards, so a missing --format
    // reads as "must be csv, tsv or pdf".
    if (!haveFile || request.out.empty()) return UsageError();
    if (request.format != "csv" && request.format != "tsv" && request.format != "pdf")
        return UsageError("--format must be csv, tsv or pdf");
    if (request.asOnScreen && request.format != "pdf") return UsageError("--as-on-screen is for pdf only");
    ShownRowsRequest shown;
    // --where and --sort are parsed before any load, so a bad condition is refused without reading
    // the report. A nonempty result is the exit code.
    if (auto refused = shown.Read(request.where, request.sort)) return *refused;
    // When no PDF writer is linked, the whole argument list goes to handOver if one is set;
    // otherwise the build refuses.
    if (request.format == "pdf" && !pdf.write) {
        if (pdf.handOver) return pdf.handOver(args);
        std::cerr << "kivviewer-cli export: this build cannot draw PDF pages (built without Qt)\n";
        return ExitUsage;
    }
    // Refusals of the target are reported before the table is loaded, so a refused --out costs no
    // read.
    try {
        CheckExportTarget(request.out, request.file);
    } catch (const ExportRefused& e) {
        std::cerr << e.what() << '\n';
        return ExitUsage;
    } catch (const WriteRefused& e) {
        std::cerr << e.what() << '\n';
        return ExitUsage;
    }

    MeasurementTable table;
    table.SetFilter(request.filter);
    // A failed load's exit code is passed on unchanged.
    if (auto failed = LoadTable(table, request.file)) return *failed;
    shown.Apply(table);
    // Without a sort, request.rows stays ExportRows::Shown(); a sort replaces it with the explicit
    // order.
    if (shown.Sorted()) request.rows = ExportRows::InOrder(shown.Order(table));
    if (request.format == "pdf") return pdf.write(table, request);
    DelimitedFormat format;
    // Anything other than csv is tsv here, since pdf has already returned above.
    format.delimiter = request.format == "csv" ? Delimited::Commas : Delimited::Tabs;
    format.titles = request.titles;
    format.byteOrderMark = request.byteOrderMark;
    // Refusals and write errors from the delimited writer become exit codes through
    // ExportExitCode.
    return ExportExitCode([&] {
        ExportDelimited(table, request.rows, request.columns, format, request.out, request.file);
    });
}

} // namespace kiv::cli
