// The viewer's entry: the application object, the style, the main window, the event loop.
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"

#include <QDir>
#include <QIcon>

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    // Every size of the icon the build drew; each file tells its own size.
    QIcon icon;
    for (const QFileInfo& file :
         QDir(QStringLiteral(":/images"), QStringLiteral("icon-*.png")).entryInfoList())
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
    // Styled before the window exists, so the window is built styled; without the style the
    // viewer still runs, in the platform's look.
    StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), true);
    TKivMainForm KivMainForm;
    KivMainForm.show();
    return app.exec();
}
