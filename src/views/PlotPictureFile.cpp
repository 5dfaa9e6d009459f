#include "PlotPictureFile.h"

#include "HandlerEdge.h"
#include "PictureLimits.h"
#include "PlotOpPainter.h"
#include "ReplacementDevice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#ifndef KIV_WITHOUT_SVG
#include <QSvgGenerator>
#endif

namespace kiv {
namespace {

// A painter that cannot start or end says so only by its answer, so each format checks it.
bool Paint(QPaintDevice& device, const std::vector<PlotOp>& ops, const QFont& font) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setFont(font);
    PaintPlotOps(painter, ops);
    return painter.end();
}

// A painter that failed: the file's own failure when there was one.
[[noreturn]] void PainterFailed(const ReplacementDevice& device) {
    device.ThrowFailure();
    throw WriteError("Das Bild konnte nicht gezeichnet werden.");
}

void WritePicture(QSize size, const std::vector<PlotOp>& ops, const std::string& pathUtf8, const QFont& font) {
    if (!PictureFits(size.width(), size.height()))
        throw WriteRefused(PictureTooLarge(size.width(), size.height()));
    const QString suffix = QFileInfo(QString::fromStdString(pathUtf8)).suffix().toLower();
    if (suffix != u"png" && suffix != u"svg" && suffix != u"pdf") throw WriteRefused("Nur .png, .svg oder .pdf.");
    CheckReplaceable(pathUtf8); // before the drawing: a refused name costs nothing
    if (suffix == u"png") {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull()) throw WriteError("Zu wenig Arbeitsspeicher für das Bild.");
        image.fill(Qt::white);
        if (!Paint(image, ops, font)) throw WriteError("Das Bild konnte nicht gezeichnet werden.");
        WritePng(image, pathUtf8);
        return;
    }
#ifdef KIV_WITHOUT_SVG
    if (suffix == u"svg") throw WriteRefused("Dieser Build schreibt kein SVG, nur .png oder .pdf.");
#endif
    ReplacementDevice device(pathUtf8);
#ifndef KIV_WITHOUT_SVG
    if (suffix == u"svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&device);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Plot"));
        if (!Paint(svg, ops, font)) PainterFailed(device);
    } else
#endif
    {
        QPdfWriter pdf(&device);
        pdf.setResolution(96);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // A point is 1/72 inch and the writer counts 96 per inch: scale the picture onto the page.
        pdf.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / 96, size.height() * 72.0 / 96), QPageSize::Point));
        if (!Paint(pdf, ops, font)) PainterFailed(device);
    }
    device.Commit();
}

} // namespace

void SavePlotPicture(const Plot& plot, const std::vector<PlotOp>& ops, const std::string& pathUtf8, const QFont& font) {
    SavePlotPicture(QSize(plot.PictureWidth(), plot.PictureHeight()), ops, pathUtf8, font);
}

void SavePlotPicture(QSize size, const std::vector<PlotOp>& ops, const std::string& pathUtf8, const QFont& font) {
    try {
        WritePicture(size, ops, pathUtf8, font);
    } catch (const WriteError& e) {
        const std::string message = "Bild " + pathUtf8 + " kann nicht geschrieben werden. " + e.Reason();
        if (dynamic_cast<const WriteRefused*>(&e)) throw WriteRefused(message, e.Reason());
        throw WriteError(message, e.Reason());
    }
}

void SavePictureWithDialog(QWidget& pane, const std::function<void(const std::string&)>& save) {
    const QString path = QFileDialog::getSaveFileName(
        &pane, QStringLiteral("Save Picture"), QString(),
#ifdef KIV_WITHOUT_SVG
        QStringLiteral("PNG picture (*.png);;PDF document (*.pdf)"));
#else
        QStringLiteral("PNG picture (*.png);;SVG picture (*.svg);;PDF document (*.pdf)"));
#endif
    if (!path.isEmpty()) save(path.toStdString());
}

QMenu* PictureMenu(QWidget& pane, std::function<void()> saveWithDialog, std::function<void()> fitAll) {
    auto* menu = new QMenu(&pane);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Save Picture..."), &pane, HandlerEdge::Guard(std::move(saveWithDialog)));
    QAction* fit = menu->addAction(QStringLiteral("Fit All"), &pane, HandlerEdge::Guard(std::move(fitAll)));
    fit->setShortcut(Qt::Key_Home);
    return menu;
}

void AddWindowItems(QMenu& menu, const QWidget& pane) {
    if (pane.actions().isEmpty()) return;
    // What the window adds: where the pane sits.
    menu.addSeparator();
    menu.addActions(pane.actions());
}

} // namespace kiv
