// The viewer's entry: the application object, the style, the main window, the event loop.
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"

#include <QIcon>

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/images/icon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // Styled before the window exists, so the window is built styled; without the style the
    // viewer still runs, in the platform's look.
    StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), true);
    TKivMainForm KivMainForm;
    KivMainForm.show();
    return app.exec();
}
