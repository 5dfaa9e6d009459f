#include "QtVerbs.h"
#include "Windows1252.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace kiv::cli {
namespace {

// Font metrics need a GUI application; without a display the offscreen platform serves.
std::unique_ptr<QGuiApplication> StartGuiApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kivviewer-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Debian's fonts-wine carries a Tahoma that fontconfig does not index; register it when present.
QFont GridFont() {
    for (const char* path : {"/usr/share/fonts/truetype/wine/tahoma.ttf", "/usr/share/wine/fonts/tahoma.ttf"})
        if (QFile::exists(path)) {
            QFontDatabase::addApplicationFont(path);
            break;
        }
    QFont font("Tahoma");
    font.setPixelSize(13);
    return font;
}

class GridFontMeasurer final : public TextMeasurer {
  public:
    GridFontMeasurer() : app_(StartGuiApplication()), metrics_(GridFont()) {}
    int TextWidth(std::string_view ansi) const override {
        return metrics_.horizontalAdvance(QString::fromStdString(Windows1252ToUtf8(ansi)));
    }

  private:
    std::unique_ptr<QGuiApplication> app_; // first: the metrics need it, and go before it
    QFontMetrics metrics_;
};

} // namespace

std::unique_ptr<TextMeasurer> MakeGridFontMeasurer() {
    return std::make_unique<GridFontMeasurer>();
}

} // namespace kiv::cli
