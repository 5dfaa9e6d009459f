#pragma once

// What only the Qt side of kivviewer-cli can do.
#include "CellPainter.h"
#include "ExportVerb.h"
#include "Verbs.h"

#include <memory>

class QGuiApplication;

namespace kiv::cli {

// Font metrics and pages need a GUI application; without a display the offscreen platform serves.
std::unique_ptr<QGuiApplication> StartGuiApplication();

// The grid's font (Tahoma at 13 pixels), measured by Qt as the viewer's grid measures it. Starts
// the GUI application font metrics need (offscreen without a display) and keeps it while it lives.
std::unique_ptr<TextMeasurer> MakeGridFontMeasurer();

int RunRender(const Args& args);

// export --format pdf: the loaded table's shown rows as pages of the grid.
int WritePdfExport(const MeasurementTable& table, const ExportRequest& request);
// Keeps Qt's offscreen platform from writing what it says about a desktop session a picture does
// not need onto stderr, which scripts read as the error report.
void DropPlatformNoiseMessages();

// Draws the plot into a PNG, SVG or PDF file (by its suffix), in the plot pane's font; WriteError
// with the German message when the file cannot be written.
void WritePlotPicture(const Plot& plot, const std::string& path);
// Draws the part view's operations into a PNG, SVG or PDF file of width x height pixels.
void WritePartPicture(const std::vector<PlotOp>& ops, int width, int height, const std::string& path);

} // namespace kiv::cli
