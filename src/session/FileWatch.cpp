#include "FileWatch.h"

#include "HandlerEdge.h"
#include "NativeName.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <filesystem>

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    HandlerEdge::Connect(&quiet_, &QTimer::timeout, this, [this] { Quiet(); });
    poll_.setInterval(PollMs);
    HandlerEdge::Connect(&poll_, &QTimer::timeout, this, [this] {
        const Look now = LookAt();
        if (now == last_) return;
        last_ = now; // a writer that goes on is a change each time it is seen
        Changing();
    });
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
    if (!path.isEmpty() && !NativeName::IsText(path))
        poll_.start();
    else
        poll_.stop();
}

FileWatch::Look FileWatch::LookAt() const {
    // By the name's own bytes: Qt's file classes cannot name a file whose name is no text.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = NativeName::FsPath(path_);
    const auto size = fs::file_size(file, error);
    if (error) return {};
    const auto modified = fs::last_write_time(file, error);
    if (error) return {};
    const auto sinceEpoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    return {true, qint64(size),
            QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count())};
}

void FileWatch::Touched() {
    // A file replaced by a rename is a new file: the old watch went with the old one.
    if (NativeName::IsText(path_) && QFileInfo::exists(path_) && !watcher_.files().contains(path_))
        watcher_.addPath(path_);
    last_ = LookAt();
}

void FileWatch::Changing() {
    if (!pending_.isValid()) pending_.start();
    const qint64 left = ReportWithinMs - pending_.elapsed();
    settled_ = left >= QuietMs;
    quiet_.start(int(std::clamp<qint64>(left, 0, QuietMs)));
}

void FileWatch::Quiet() {
    pending_.invalidate();
    Touched();
    emit changed(path_);
}
