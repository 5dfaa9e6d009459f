#include "BundledFonts.h"

#include <QFile>
#include <QFontDatabase>

void RegisterBundledFonts() {
    // fontconfig does not index the package's folder, so the files are named here.
    static const char* const files[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/wine/fonts/tahomabd.ttf",
                                        "/usr/share/wine/fonts/ms_sans_serif.ttf"};
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* file : files)
        if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
}
