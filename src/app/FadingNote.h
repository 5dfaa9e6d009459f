#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class LoadStatus;

// Short notes in the status bar's note area that go by themselves after a few seconds ("Reloaded
// 08:15:02", a line past the end, no browser found). A note shown meanwhile by anyone else stays.
class FadingNote : public QObject {
    Q_OBJECT
  public:
    static constexpr int ShowMs = 5000;

    FadingNote(LoadStatus& status, QObject* parent);
    void Show(const QString& text);

  private:
    LoadStatus& status_;
    QString shown_;
    QTimer timer_;
};
