/*
 * Sets up the application object and routes every failure that reaches it into one error report.
 * The constructor registers HandleException with HandlerEdge, so handlers report the same way as
 * notify does for a failure they let through. HandleException rethrows the exception being handled
 * to read its message and passes it to ShowErrorBox, which uses the recorder set by SetErrorBox if
 * there is one and otherwise shows a modal message box.
 */
#include "KivApplication.h"

#include "BundledFonts.h"
#include "HandlerEdge.h"

#include <QMessageBox>
#include <exception>

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation;
// it stays empty until SetErrorBox fills it.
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
        // The event counts as not handled, and the event loop keeps running.
        return false;
    }
}

void KivApplication::HandleException() {
    QString message;
    try {
        // Rethrowing is how the current exception's type is found; with no exception being
        // handled, std::terminate is called.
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
    box.setTextFormat(Qt::PlainText); // messages name files, and a file's name is never markup
    box.exec();
}
