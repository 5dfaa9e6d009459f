/*
 * A status-bar label, hidden at first, that shows how many rows are selected. Session changes and
 * the grid's own selection and cursor changes all restart a zero-interval single-shot timer, so
 * changes within one turn of the event loop give one Refresh. Refresh also starts following the
 * grid's current selection model, disconnecting from the one followed before.
 */
#include "SelectionCount.h"

#include "HandlerEdge.h"
#include "ReportSession.h"
#include "YornDBControls.h"

#include <QItemSelectionModel>
#include <QLocale>

SelectionCount::SelectionCount(const TyornDBGrid& grid, const ReportSession& session, QWidget* parent)
    : QLabel(parent), grid_(grid), session_(session) {
    setObjectName(QStringLiteral("SelectionCount"));
    later_.setSingleShot(true);
    later_.setInterval(0);
    HandlerEdge::Connect(&later_, &QTimer::timeout, this, [this](auto&&...) { Refresh(); });
    const auto refreshLater = [this](auto&&...) { later_.start(); };
    HandlerEdge::Connect(&session, &ReportSession::selectionChanged, this, refreshLater);
    HandlerEdge::Connect(&session, &ReportSession::currentRowChanged, this, refreshLater);
    HandlerEdge::Connect(&session, &ReportSession::rowsReset, this, refreshLater);
    hide();
}

QString SelectionCount::CountText(size_t rows) {
    return QStringLiteral("%1 selected").arg(QLocale(QLocale::English).toString(qulonglong(rows)));
}

void SelectionCount::Refresh() {
    // The grid's cells change without the session's rows (another cell of the same row).
    if (QItemSelectionModel* selection = grid_.selectionModel(); selection != followed_) {
        // Disconnects this label from the old model so it stops refreshing on it.
        if (followed_) disconnect(followed_, nullptr, this, nullptr);
        followed_ = selection;
        if (selection) {
            const auto refreshLater = [this](auto&&...) { later_.start(); };
            HandlerEdge::Connect(selection, &QItemSelectionModel::selectionChanged, this, refreshLater);
            HandlerEdge::Connect(selection, &QItemSelectionModel::currentChanged, this, refreshLater);
        }
    }
    // A selection that is only the cursor counts as none.
    const size_t rows = grid_.SelectsMoreThanCursor() ? session_.Selection().Count() : 0;
    setText(rows ? CountText(rows) : QString());
    // Shown only while at least one row is counted.
    setVisible(rows > 0);
}
