#include "PlotPictureFile.h"

#include "PlotOpPainter.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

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

} // namespace kiv
