#pragma once

#include "PlotPicture.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace kiv {

// Writes the plot as drawn into a picture file whose suffix says the format: .png, .svg (Qt SVG;
// not in a build without it, KIV_WITHOUT_SVG) or .pdf (one page the picture's size). False when the format is none of these or the file
// cannot be written.
bool SavePlotPicture(const Plot& plot, const std::vector<PlotOp>& ops, const QString& path, const QFont& font);
// The same for any picture drawn in plot operations, `size` pixels large.
bool SavePlotPicture(QSize size, const std::vector<PlotOp>& ops, const QString& path, const QFont& font);

// Asks where to save a pane's picture and saves it there with `save`; a failure is thrown with a
// German message for the error report.
void SavePictureWithDialog(QWidget& pane, const std::function<bool(const QString&)>& save);

// The context menu the plot and the part view share: "Save Picture..." and "Fit All" (Home). The
// pane adds its own items, then AddWindowItems what the window gave the pane.
QMenu* PictureMenu(QWidget& pane, std::function<void()> saveWithDialog, std::function<void()> fitAll);
void AddWindowItems(QMenu& menu, const QWidget& pane);

} // namespace kiv
