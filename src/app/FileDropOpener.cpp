#include "FileDropOpener.h"

#include "HandlerEdge.h"
#include "NativeName.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDropOpener::FileDropOpener(QWidget& window, Open open)
    : QObject(&window), window_(window), open_(std::move(open)) {
    // Controls that take no drops pass them on to the window; the text boxes take drops
    // themselves, so the drag is looked at before any control of the window sees it.
    window_.setAcceptDrops(true);
    qApp->installEventFilter(this);
}

QString FileDropOpener::DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) {
#ifndef Q_OS_WIN
            // From the URL's own bytes: toLocalFile turns those that are no UTF-8 into U+FFFD.
            if (url.host().isEmpty())
                return NativeName::Decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
            return url.toLocalFile();
        }
    return QString();
}

bool FileDropOpener::IsOnWindow(QObject* watched) const {
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_;
}

bool FileDropOpener::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    if (!IsOnWindow(watched)) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = DroppedFile(drop->mimeData());
    if (file.isEmpty()) return false;
    // Opening only reads the file: the source must never take a drop here for a move and delete
    // its file.
    if (drop->possibleActions() & Qt::CopyAction)
        drop->setDropAction(Qt::CopyAction);
    else if (drop->possibleActions() & Qt::LinkAction)
        drop->setDropAction(Qt::LinkAction);
    else
        return false;
    drop->accept();
    if (type == QEvent::Drop) HandlerEdge::Run([&] { open_(file); });
    return true;
}
