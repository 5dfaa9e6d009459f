#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

// Opens a file dropped anywhere on a window: on any of its controls, the text boxes included. A
// drag that carries no local file is left to the control under it, so text still drops into a
// text box as usual and is refused elsewhere.
class FileDropOpener : public QObject {
  public:
    using Open = std::function<void(const QString& fileName)>;
    // Lives as the window's child; what open throws goes to the application's error report.
    FileDropOpener(QWidget& window, Open open);

    // The first local file the drag carries, or an empty text when it carries none.
    static QString DroppedFile(const QMimeData* data);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool IsOnWindow(QObject* watched) const;

    QWidget& window_;
    Open open_;
};
