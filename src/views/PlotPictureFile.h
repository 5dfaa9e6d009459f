#pragma once

#include "PlotPicture.h"

#include <QFont>
#include <QSize>
#include <QString>

namespace kiv {

// Writes the plot as drawn into a picture file whose suffix says the format: .png, .svg (Qt SVG)
// or .pdf (one page the picture's size). False when the format is none of these or the file
// cannot be written.
bool SavePlotPicture(const Plot& plot, const std::vector<PlotOp>& ops, const QString& path, const QFont& font);
// The same for any picture drawn in plot operations, `size` pixels large.
bool SavePlotPicture(QSize size, const std::vector<PlotOp>& ops, const QString& path, const QFont& font);

} // namespace kiv
