#include "FileWatch.h"

#include <QFileInfo>

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(QuietMs);
    connect(&quiet_, &QTimer::timeout, this, &FileWatch::Quiet);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { quiet_.start(); });
    // A folder changes for every file in it; only a change of this file counts.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (LookAt() != last_) quiet_.start();
    });
}

void FileWatch::Watch(const QString& path) {
    if (path == path_) {
        Touched();
        return;
    }
    quiet_.stop();
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_ = path;
    if (path.isEmpty()) return;
    watcher_.addPath(QFileInfo(path).absolutePath());
    Touched();
}

FileWatch::Look FileWatch::LookAt() const {
    const QFileInfo info(path_);
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified()};
}

void FileWatch::Touched() {
    // A file replaced by a rename is a new file: the old watch went with the old one.
    if (QFileInfo::exists(path_) && !watcher_.files().contains(path_)) watcher_.addPath(path_);
    last_ = LookAt();
}

void FileWatch::Quiet() {
    Touched();
    emit changed(path_);
}
