#pragma once

#include "MeasurementFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Watches one file for changes made by another program, which writes it in pieces or replaces it
// by renaming a new file over it. Reports a change once the file has been quiet for QuietMs, and
// at the latest ReportWithinMs after the first change not yet reported, so a writer that never
// pauses is still followed. The folder is watched too: a replaced or deleted file drops out of the
// file watch, and its folder tells when it comes back.
class FileWatch : public QObject {
    Q_OBJECT
  public:
    static constexpr int QuietMs = 500;
    static constexpr int ReportWithinMs = 700;
    static constexpr int PollMs = 250;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches this file from now on; an empty path stops watching. With `read`, what a load read
    // of it: a file that differs from that already (it changed during or after the read) is
    // reported as changed.
    void Watch(const QString& path);
    void Watch(const QString& path, const kiv::FileIdentity& read);
    QString Path() const { return path_; }
    // Reports the change again after another quiet spell (the receiver could not take it now).
    void Retry() { Changing(); }
    // Whether the last change reported was followed by a whole quiet spell: false when it was
    // reported because changes went on (a writer still at work).
    bool Settled() const { return settled_; }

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
    void Follow(const QString& path);
    void Touched();
    void Changing();
    void Quiet();

    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QTimer poll_; // for a name Qt's watcher cannot take (its bytes are no text): a look now and then
    QElapsedTimer pending_; // since the first change not yet reported
    QString path_;
    Look last_;
    bool settled_ = true;
};
