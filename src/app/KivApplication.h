#pragma once

#include <QApplication>
#include <QString>
#include <functional>

// The application object and its error report. Every handler hands its failure to HandleException
// at its own edge (HandlerEdge): the message is shown in a message box and the event loop goes on,
// so a failed command never takes the viewer down.
class KivApplication : public QApplication {
    Q_OBJECT
  public:
    KivApplication(int& argc, char** argv);

    // The last resort for a failure that a handler let through: reported the same way.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message of the exception being handled. Call only from inside a catch block; it is
    // also what stands in for the platform catching a failure while a window is being created.
    static void HandleException();

    // Where error messages go. By default a modal message box; tests put a recorder here.
    using ErrorBox = std::function<void(const QString& message, bool closeButton)>;
    static void SetErrorBox(ErrorBox box);
    // The application's error box: the message with an OK button, or with a single Close button.
    static void ShowErrorBox(const QString& message, bool closeButton = false);
};
