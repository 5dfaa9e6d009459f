#include "BundledFonts.h"
#include "GridPages.h"
#include "QtVerbs.h"

#include <QGuiApplication>
#include <iostream>

namespace kiv::cli {

int WritePdfExport(const MeasurementTable& table, const ExportRequest& request) {
    const auto app = StartGuiApplication();
    RegisterBundledFonts();
    GridPages::Source source;
    source.table = &table;
    source.columns = request.columns;
    source.fileName = QString::fromStdString(request.file);
    source.filter = QString::fromStdString(request.filter);
    source.titles = request.titles;
    try {
        GridPages(source, GridPages::DefaultPageLayout()).WritePdf(request.out, request.file);
    } catch (const ExportRefused& e) {
        std::cerr << e.what() << '\n';
        return ExitUsage;
    } catch (const WriteError& e) {
        std::cerr << e.what() << '\n';
        return ExitReadFailed;
    }
    return ExitOk;
}

} // namespace kiv::cli
