#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Watches one file for changes made by another program, which writes it in pieces or replaces it
// by renaming a new file over it. Reports a change once the file has been quiet for QuietMs.
// The folder is watched too: a replaced or deleted file drops out of the file watch, and its
// folder tells when it comes back.
class FileWatch : public QObject {
    Q_OBJECT
  public:
    static constexpr int QuietMs = 500;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches this file from now on; an empty path stops watching.
    void Watch(const QString& path);
    QString Path() const { return path_; }
    // Reports the change again after another quiet spell (the receiver could not take it now).
    void Retry() { quiet_.start(); }

  signals:
    void changed(const QString& path);

  private:
    struct Look {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Look&) const = default;
    };
    Look LookAt() const;
    void Touched();
    void Quiet();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QString path_;
    Look last_;
};
