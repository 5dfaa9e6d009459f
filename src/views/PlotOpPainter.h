#pragma once

#include "PlotPicture.h"

#include <vector>

class QPainter;

namespace kiv {

// Draws a plot's operations with a QPainter, on a window, an image, an SVG or a PDF alike; it
// decides nothing, the operations say what goes where in which colour. Text in the painter's font.
void PaintPlotOps(QPainter& painter, const std::vector<PlotOp>& ops);

} // namespace kiv
