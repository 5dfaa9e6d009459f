// The window's side of the session's loads: progress and cancel in the status bar, the user's place
// kept across a reload, the notes and the error report. The rules themselves are ReportSession's.
#include "FadingNote.h"
#include "FileWatch.h"
#include "GridSessionLink.h"
#include "HandlerEdge.h"
#include "KivMain.h"
#include "LoadError.h"
#include "LoadStatus.h"
#include "TableSearch.h"
#include "Windows1252.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QStatusBar>
#include <QTime>

namespace {

QString Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

void TKivMainForm::CreateLoading() {
    LoadIndicator = new LoadStatus(StatusBar);
    StatusBar->addPermanentWidget(LoadIndicator);
    ReportSession* session = session_.get();
    HandlerEdge::Connect(session, &ReportSession::loadStarted, this,
                         [this](const QString& path, LoadKind kind) { LoadStarted(path, kind); });
    HandlerEdge::Connect(session, &ReportSession::rowsAboutToReset, this,
                         [this] { KeepPlaceAcrossReset(true); });
    HandlerEdge::Connect(session, &ReportSession::rowsReset, this, [this] { KeepPlaceAcrossReset(false); });
    HandlerEdge::Connect(session, &ReportSession::loaded, this, [this](const QString& path, LoadKind kind) {
        LoadIndicator->Follow(nullptr);
        StatusPanel->setText(path);
        if (kind == LoadKind::Open) {
            AddRecentFile(path);
            LoadIndicator->ShowNote({});
        } else if (kind == LoadKind::AutoReload && session_->Table().TotalRowCount() > FTotalRows) {
            LoadIndicator->ShowNote(
                QStringLiteral("+%1 rows %2")
                    .arg(QLocale(QLocale::English)
                             .toString(qulonglong(session_->Table().TotalRowCount() - FTotalRows)))
                    .arg(Now()));
        } else {
            Notes->Show(QStringLiteral("Reloaded %1").arg(Now()));
        }
        FTotalRows = session_->Table().TotalRowCount();
    });
    HandlerEdge::Connect(session, &ReportSession::rowsAppended, this,
                         [this](size_t firstShown, size_t count) { RowsAppended(firstShown, count); });
    HandlerEdge::Connect(session, &ReportSession::loadFailed, this,
                         [this](const QString& path, std::exception_ptr error, LoadKind kind) {
                             LoadIndicator->Follow(nullptr);
                             LoadFailed(path, error, kind);
                         });
    HandlerEdge::Connect(session, &ReportSession::loadCancelled, this, [this] {
        LoadIndicator->Follow(nullptr);
        LoadIndicator->ShowNote(QStringLiteral("Loading cancelled"));
    });
    HandlerEdge::Connect(session, &ReportSession::note, this,
                         [this](const QString& text) { LoadIndicator->ShowNote(text); });
    HandlerEdge::Connect(LoadIndicator, &LoadStatus::cancelClicked, this, [this] { CancelLoad(); });
    // A condition's test shows its progress as a load does, and Escape or Cancel stops it.
    HandlerEdge::Connect(session, &ReportSession::narrowingStarted, this,
                         [this] { LoadIndicator->Follow(session_->NarrowingProgress()); });
    HandlerEdge::Connect(session, &ReportSession::narrowingEnded, this, [this] {
        LoadIndicator->Follow(session_->Loading() ? session_->Progress() : nullptr);
        // A filter tested with the condition and then stopped is not the one shown.
        if (!session_->Narrowing()) FilterEdit->setText(QString::fromStdString(kiv::Windows1252ToUtf8(Cds.Filter())));
    });
}

bool TKivMainForm::Loading() const {
    return session_->Loading();
}

void TKivMainForm::LoadStarted(const QString& path, LoadKind kind) {
    // The status bar keeps naming the report shown until the new one is swapped in; the one being
    // loaded shows beside its progress.
    LoadIndicator->ShowNote({});
    LoadIndicator->Follow(session_->Progress(), kind == LoadKind::Open ? path : QString());
}

void TKivMainForm::CancelLoad() {
    session_->Cancel();
}

void TKivMainForm::KeepPlaceAcrossReset(bool before) {
    const kiv::MeasurementTable& table = session_->Table();
    if (before) {
        FPlace = GridPlace::Capture(*DBGrid, table);
        FTotalRows = table.TotalRowCount();
        const int current = DBGrid->currentIndex().row();
        FOnLastRow = table.RecordCount() > 0 && current >= 0 && size_t(current) == table.RecordCount() - 1;
        CdsModel->DisableControls();
        return;
    }
    CdsModel->EnableControls();
    if (table.RecordCount() == 0) return;
    const LoadKind kind = session_->LastResetKind();
    if (kind == LoadKind::AutoReload && FOnLastRow) {
        FollowEnd();
        return;
    }
    if (kind == LoadKind::Open)
        ShowCurrentRow(0);
    else
        FPlace.Restore(*DBGrid, table);
}

// A followed report grew: the grid gains the rows without a reset; a cursor on the last row
// follows the end (as tail -f does), any other place stays.
void TKivMainForm::RowsAppended(size_t firstShown, size_t count) {
    const int current = DBGrid->currentIndex().row();
    const bool onLastRow = firstShown > 0 && current >= 0 && size_t(current) == firstShown - 1;
    CdsModel->RowsAppended(firstShown, count);
    if (onLastRow) FollowEnd();
    const size_t total = Cds.TotalRowCount();
    LoadIndicator->ShowNote(QStringLiteral("+%1 rows %2")
                                .arg(QLocale(QLocale::English).toString(qulonglong(total - std::min(FTotalRows, total))))
                                .arg(Now()));
    FTotalRows = total;
}

// The cursor follows the end of a growing report into the last row, its column kept, and that cell
// alone is selected, as Ctrl+End would leave it; the end stays at the grid's bottom.
void TKivMainForm::FollowEnd() {
    if (Cds.RecordCount() == 0) return;
    const QModelIndex current = DBGrid->currentIndex();
    const int column =
        current.isValid()
            ? current.column()
            : std::max(DBGrid->LeftCol() - (DBGrid->Options().testFlag(dgIndicator) ? 1 : 0), 0);
    DBGrid->GoToCell(CdsModel->index(int(Cds.RecordCount() - 1), column), TyornDBGrid::Placement::Bottom);
}

void TKivMainForm::LoadFailed(const QString& path, std::exception_ptr error, LoadKind kind) {
    bool missing = false, told = true;
    try {
        std::rethrow_exception(error);
    } catch (const kiv::LoadError& e) {
        missing = e.Cause() == kiv::LoadError::Reason::Missing;
        told = ToldOf(e, path);
    } catch (...) {
    }
    if (kind == LoadKind::AutoReload) {
        // Nobody asked for this load: no box, the rows read before stay and say so.
        LoadIndicator->ShowNote(
            missing ? QStringLiteral("File gone at %1; showing the rows read before").arg(Now())
                    : QStringLiteral("Could not reload at %1; showing the rows read before").arg(Now()));
        return;
    }
    if (kind == LoadKind::Reload && missing) {
        LoadIndicator->ShowNote(QStringLiteral("File gone; showing the rows read before"));
        return;
    }
    if (kind == LoadKind::Open && !told) return;
    // The status bar still names the report shown; the failure is in the box.
    HandlerEdge::Run([&] { std::rethrow_exception(error); });
}

void TKivMainForm::Reload() {
    session_->Reload();
}
