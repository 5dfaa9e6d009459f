/*
 * Shows a note in the status bar and clears it when the single-shot timer fires.
 */
#include "FadingNote.h"

#include "HandlerEdge.h"
#include "LoadStatus.h"

FadingNote::FadingNote(LoadStatus& status, QObject* parent) : QObject(parent), status_(status) {
    setObjectName(QStringLiteral("FadingNote"));
    timer_.setSingleShot(true);
    timer_.setInterval(ShowMs);
    HandlerEdge::Connect(&timer_, &QTimer::timeout, this, [this] {
        // Clears only while the bar still shows this note; a later note by anyone else stays.
        if (status_.Note() == shown_) status_.ShowNote({});
    });
}

void FadingNote::Show(const QString& text) {
    shown_ = text;
    status_.ShowNote(text);
    timer_.start();
}
