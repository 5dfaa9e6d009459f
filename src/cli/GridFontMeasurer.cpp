/*
 * Measures text widths in the grid's font. A QGuiApplication is started, offscreen when no display
 * is set, before the font metrics are built, and the measurer holds both.
 */
#include "AnsiText.h"
#include "BundledFonts.h"
#include "KivMain.h"
#include "QtVerbs.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace kiv::cli {

std::unique_ptr<QGuiApplication> StartGuiApplication() {
    // Offscreen is forced only when none of the three variables is set, so a platform or display
    // that was given is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because the application keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "kivviewer-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

namespace {

QFont GridFont() {
    RegisterBundledFonts();
    return TKivMainForm::FormFont();
}

class GridFontMeasurer final : public TextMeasurer {
  public:
    GridFontMeasurer() : app_(StartGuiApplication()), metrics_(GridFont()) {}
    int TextWidth(std::string_view ansi) const override {
        return metrics_.horizontalAdvance(AnsiToQString(ansi));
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
