#include "PlotPictureFile.h"

#include "HandlerEdge.h"
#include "PlotOpPainter.h"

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

// Writing into a file that cannot be opened leaves painters silently inactive, so each format
// checks the painter, and the file is asked up front.
bool Paint(QPaintDevice& device, const std::vector<PlotOp>& ops, const QFont& font) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setFont(font);
    PaintPlotOps(painter, ops);
    return painter.end();
}

} // namespace

bool SavePlotPicture(const Plot& plot, const std::vector<PlotOp>& ops, const QString& path, const QFont& font) {
    return SavePlotPicture(QSize(plot.PictureWidth(), plot.PictureHeight()), ops, path, font);
}

bool SavePlotPicture(QSize size, const std::vector<PlotOp>& ops, const QString& path, const QFont& font) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"png") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return Paint(image, ops, font) && image.save(path, "PNG");
    }
#ifndef KIV_WITHOUT_SVG
    if (suffix == u"svg") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Plot"));
        return Paint(svg, ops, font) && file.error() == QFileDevice::NoError;
    }
#endif
    if (suffix == u"pdf") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        {
            QPdfWriter pdf(&file);
            pdf.setResolution(96);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            // A point is 1/72 inch and the writer counts 96 per inch: scale the picture onto the page.
            pdf.setPageSize(QPageSize(QSizeF(size.width() * 72.0 / 96, size.height() * 72.0 / 96), QPageSize::Point));
            if (!Paint(pdf, ops, font)) return false;
        }
        return file.error() == QFileDevice::NoError;
    }
    return false;
}

void SavePictureWithDialog(QWidget& pane, const std::function<bool(const QString&)>& save) {
    const QString path = QFileDialog::getSaveFileName(
        &pane, QStringLiteral("Save Picture"), QString(),
#ifdef KIV_WITHOUT_SVG
        QStringLiteral("PNG picture (*.png);;PDF document (*.pdf)"));
#else
        QStringLiteral("PNG picture (*.png);;SVG picture (*.svg);;PDF document (*.pdf)"));
#endif
    if (path.isEmpty()) return;
    if (!save(path))
        throw std::runtime_error(
            QStringLiteral("Bild %1 kann nicht geschrieben werden.").arg(path).toStdString());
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
