// The picture half of view: drawing needs Qt, so it lives in kivviewer-cli-qt.
#include "BundledFonts.h"
#include "KivMain.h"
#include "PlotPictureFile.h"
#include "QtVerbs.h"

#include <QGuiApplication>

namespace kiv::cli {

void WritePartPicture(const std::vector<PlotOp>& ops, int width, int height, const std::string& path) {
    // Always offscreen: the picture must not depend on a display being there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DropPlatformNoiseMessages();
    int argc = 1;
    char name[] = "kivviewer-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    RegisterBundledFonts();
    SavePlotPicture(QSize(width, height), ops, path, TKivMainForm::FormFont());
}

} // namespace kiv::cli
