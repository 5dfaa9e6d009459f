/*
 * Draws the export as PDF pages. It sets up a GUI application and the bundled fonts, copies the
 * request into a page source, and turns write errors into exit codes.
 */
#include "AnsiText.h"
#include "BundledFonts.h"
#include "GridPages.h"
#include "QtVerbs.h"

#include <QGuiApplication>
#include <iostream>

namespace kiv::cli {

int WritePdfExport(const MeasurementTable& table, const ExportRequest& request) {
    // Held until return, so the application outlives the page drawing.
    const auto app = StartGuiApplication();
    RegisterBundledFonts();
    GridPages::Source source;
    source.table = &table;
    source.rows = request.rows;
    source.columns = request.columns;
    source.fileName = QString::fromStdString(request.file);
    source.filter = AnsiToQString(request.filter); // the bytes the rows were filtered by
    source.titles = request.titles;
    source.asOnScreen = request.asOnScreen;
    return ExportExitCode(
        [&] { GridPages(source, GridPages::DefaultPageLayout()).WritePdf(request.out, request.file); });
}

} // namespace kiv::cli
