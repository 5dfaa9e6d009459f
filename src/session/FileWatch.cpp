#include "FileWatch.h"

#include "HandlerEdge.h"

#include <QFileInfo>
#include <algorithm>

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    HandlerEdge::Connect(&quiet_, &QTimer::timeout, this, [this] { Quiet(); });
    HandlerEdge::Connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
                         [this](const QString&) { Changing(); });
    // A folder changes for every file in it; only a change of this file counts.
    HandlerEdge::Connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
        if (LookAt() != last_) Changing();
    });
}

void FileWatch::Watch(const QString& path) {
    Follow(path);
    if (!path.isEmpty()) Touched();
}

void FileWatch::Watch(const QString& path, const kiv::FileIdentity& read) {
    Follow(path);
    if (path.isEmpty()) return;
    Touched();
    const Look asRead{true, qint64(read.size), QDateTime::fromMSecsSinceEpoch(read.modifiedNs / 1000000)};
    if (last_ != asRead) Changing();
}

void FileWatch::Follow(const QString& path) {
    if (path == path_) return;
    quiet_.stop();
    pending_.invalidate();
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_ = path;
    if (!path.isEmpty()) watcher_.addPath(QFileInfo(path).absolutePath());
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

void FileWatch::Changing() {
    if (!pending_.isValid()) pending_.start();
    const qint64 left = ReportWithinMs - pending_.elapsed();
    quiet_.start(int(std::clamp<qint64>(left, 0, QuietMs)));
}

void FileWatch::Quiet() {
    pending_.invalidate();
    Touched();
    emit changed(path_);
}
