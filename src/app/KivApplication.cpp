#include "KivApplication.h"

#include "HandlerEdge.h"

#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>
#include <exception>

namespace {

KivApplication::ErrorBox& ErrorBoxSink() {
    static KivApplication::ErrorBox sink;
    return sink;
}

} // namespace

KivApplication::KivApplication(int& argc, char** argv) : QApplication(argc, argv) {
    HandlerEdge::SetReport(&KivApplication::HandleException);
    setOrganizationName("Yorn");
    setApplicationName("KivViewer");
    setApplicationDisplayName("Kiv Viewer");
    setApplicationVersion(PROJECT_VERSION_TEXT);
    setQuitOnLastWindowClosed(true);
    RegisterBundledFonts();
}

bool KivApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return false;
    }
}

void KivApplication::HandleException() {
    QString message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unbekannter Fehler");
    }
    ShowErrorBox(message);
}

void KivApplication::SetErrorBox(ErrorBox box) {
    ErrorBoxSink() = std::move(box);
}

void KivApplication::ShowErrorBox(const QString& message, bool closeButton) {
    if (ErrorBoxSink()) {
        ErrorBoxSink()(message, closeButton);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    closeButton ? QMessageBox::Close : QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void RegisterBundledFonts() {
    // Debian's fonts-wine carries metric-compatible Tahoma and MS Sans Serif; without them
    // fontconfig picks its nearest sans-serif face for those names.
    static const char* const files[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/wine/fonts/tahomabd.ttf",
                                        "/usr/share/wine/fonts/ms_sans_serif.ttf"};
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* file : files)
        if (QFile::exists(file)) QFontDatabase::addApplicationFont(file);
}
