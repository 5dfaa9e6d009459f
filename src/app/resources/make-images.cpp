// Draws the viewer's pictures at build time: the two tool-button glyphs (white on transparent,
// 32 x 32), the maker's logo and the application icon in every size the desktop's icon theme
// asks for, plus the same icon drawing as SVG for the theme's scalable folder and as a Windows icon
// file holding every size up to 256.
// Usage: kiv-make-images OUTDIR ICON_SIZE...
#include "../BundledFonts.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <cstdio>
#include <cstdlib>

namespace {

QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage ExitGlyph() {
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
    return image;
}

QImage OpenGlyph() {
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath back;
    back.moveTo(4, 25);
    back.lineTo(4, 8);
    back.lineTo(12, 8);
    back.lineTo(14.5, 11);
    back.lineTo(24, 11);
    back.lineTo(24, 15);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(4, 25);
    front.lineTo(9, 15);
    front.lineTo(29, 15);
    front.lineTo(24, 25);
    front.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(front);
    return image;
}

// The maker's word mark: a slate-blue square with a white Y, then "yorn" in white.
QImage LogoPicture() {
    QImage image = Blank(357, 84);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(91, 125, 157));
    p.drawRoundedRect(QRectF(2, 2, 80, 80), 12, 12);
    p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(24, 20), QPointF(42, 44));
    p.drawLine(QPointF(60, 20), QPointF(42, 44));
    p.drawLine(QPointF(42, 44), QPointF(42, 66));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(72);
    font.setBold(true);
    QPainterPath word;
    word.addText(QPointF(100, 66), font, QStringLiteral("yorn"));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(word);
    return image;
}

// The application icon, on a 32 x 32 canvas: a small grid with a coloured header band, as the
// viewer shows a report. The one drawing behind every icon file.
void DrawAppIcon(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(65, 71, 79));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
    p.setBrush(QColor(160, 103, 160));
    p.drawRect(QRectF(4, 5, 24, 5));
    const QColor cells[] = {QColor(0, 128, 0), QColor(59, 166, 67), QColor(192, 192, 0)};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            p.setBrush(cells[(row + col) % 3]);
            p.drawRect(QRectF(4 + col * 8.33, 12 + row * 5.5, 7.3, 4.5));
        }
}

QImage AppIcon(int size) {
    QImage image = Blank(size, size);
    QPainter p(&image);
    p.scale(size / 32.0, size / 32.0);
    DrawAppIcon(p);
    return image;
}

bool SaveAppIconSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRect(0, 0, 32, 32));
    svg.setTitle(QStringLiteral("Kiv Viewer"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    DrawAppIcon(p);
    return p.end();
}

// Qt writes one picture per .ico file; Windows wants all sizes in one, each may be a PNG.
bool SaveAppIconIco(const QString& path, const QList<int>& sizes) {
    QList<QPair<int, QByteArray>> pictures;
    for (int size : sizes) {
        if (size > 256) continue; // the format's largest
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !AppIcon(size).save(&buffer, "PNG")) return false;
        pictures.append({size, png});
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(pictures.size()); // reserved, type icon, count
    quint32 offset = 6 + 16 * quint32(pictures.size());
    for (const auto& [size, png] : pictures) {
        const quint8 side = size == 256 ? 0 : quint8(size); // 0 stands for 256
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(png.size())
            << offset;
        offset += quint32(png.size());
    }
    for (const auto& picture : pictures)
        out.writeRawData(picture.second.constData(), int(picture.second.size()));
    return out.status() == QDataStream::Ok && file.flush();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kiv-make-images OUTDIR ICON_SIZE...\n");
        return 2;
    }
    RegisterBundledFonts();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = ExitGlyph().save(out.filePath("exit.png")) && OpenGlyph().save(out.filePath("open.png")) &&
              LogoPicture().save(out.filePath("logo.png"));
    QList<int> sizes;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        ok = ok && size > 0 && AppIcon(size).save(out.filePath(QStringLiteral("icon-%1.png").arg(size)));
        sizes.append(size);
    }
    ok = ok && SaveAppIconSvg(out.filePath("icon.svg")) && SaveAppIconIco(out.filePath("icon.ico"), sizes);
    return ok ? 0 : 1;
}
