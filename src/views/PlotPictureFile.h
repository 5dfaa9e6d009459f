#pragma once

#include "FileReplacement.h"
#include "PlotPicture.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

class QMenu;
class QWidget;

namespace kiv {

// Writes the plot as drawn into a picture file whose suffix says the format: .png, .svg (Qt SVG;
// not in a build without it, KIV_WITHOUT_SVG)
// or .pdf (one page the picture's size), replacing the file whole (FileReplacement's rules).
// Throws WriteError, or WriteRefused for a refused name, format or size (PictureLimits.h), with
// the German message "Bild NAME kann nicht geschrieben werden. REASON".
void SavePlotPicture(const Plot& plot, const std::vector<PlotOp>& ops, const std::string& pathUtf8, const QFont& font);
// The same for any picture drawn in plot operations, `size` pixels large.
void SavePlotPicture(QSize size, const std::vector<PlotOp>& ops, const std::string& pathUtf8, const QFont& font);

// Asks where to save a pane's picture and saves it there with `save`, whose failure goes on to the
// caller (the error report).
void SavePictureWithDialog(QWidget& pane, const std::function<void(const std::string&)>& save);

// The context menu the plot and the part view share: "Save Picture..." and "Fit All" (Home). The
// pane adds its own items, then AddWindowItems what the window gave the pane.
QMenu* PictureMenu(QWidget& pane, std::function<void()> saveWithDialog, std::function<void()> fitAll);
void AddWindowItems(QMenu& menu, const QWidget& pane);

} // namespace kiv
