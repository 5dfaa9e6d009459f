// The window's side of the session's loads: progress and cancel in the status bar, the user's place
// kept across a reload, the notes and the error report. The rules themselves are ReportSession's.
#include "FileWatch.h"
#include "GridSessionLink.h"
#include "HandlerEdge.h"
#include "KivMain.h"
#include "LoadStatus.h"
#include "TableSearch.h"

#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTime>

namespace {

QString Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// The shown record whose ROWNO is closest to rowNo (the later one on a tie). Needs a shown row.
size_t NearestRecord(const kiv::MeasurementTable& table, int32_t rowNo) {
    const size_t next = kiv::RecordForLine(table, rowNo); // the first at or after rowNo, else the last
    if (next > 0 && rowNo - table.Record(next - 1).RowNo() < table.Record(next).RowNo() - rowNo)
        return next - 1;
    return next;
}

} // namespace

void TKivMainForm::CreateLoading() {
    LoadIndicator = new LoadStatus(StatusBar);
    StatusBar->addPermanentWidget(LoadIndicator);
    ReportSession* session = session_.get();
    connect(session, &ReportSession::loadStarted, this, HandlerEdge::Guard([this](const QString& path, LoadKind kind) {
                LoadStarted(path, kind);
            }));
    connect(session, &ReportSession::rowsAboutToReset, this, HandlerEdge::Guard([this] { KeepPlaceAcrossReset(true); }));
    connect(session, &ReportSession::rowsReset, this, HandlerEdge::Guard([this] { KeepPlaceAcrossReset(false); }));
    connect(session, &ReportSession::loaded, this, HandlerEdge::Guard([this](const QString& path, LoadKind kind) {
                LoadIndicator->Follow(nullptr);
                StatusPanel->setText(path);
                if (kind == LoadKind::Open) {
                    AddRecentFile(path);
                    LoadIndicator->ShowNote({});
                } else {
                    LoadIndicator->ShowNote(QStringLiteral("Reloaded %1").arg(Now()));
                }
            }));
    connect(session, &ReportSession::loadFailed, this,
            HandlerEdge::Guard([this](const QString& path, std::exception_ptr error, LoadKind kind) {
                LoadIndicator->Follow(nullptr);
                LoadFailed(path, error, kind);
            }));
    connect(session, &ReportSession::loadCancelled, this, HandlerEdge::Guard([this] {
                LoadIndicator->Follow(nullptr);
                LoadIndicator->ShowNote(QStringLiteral("Loading cancelled"));
            }));
    connect(session, &ReportSession::note, this,
            HandlerEdge::Guard([this](const QString& text) { LoadIndicator->ShowNote(text); }));
    connect(LoadIndicator, &LoadStatus::cancelClicked, this, HandlerEdge::Guard([this] { CancelLoad(); }));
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
        // Where the user is, by ROWNO: a reload puts the view back there.
        FPlace = {};
        FPlace.leftCol = DBGrid->LeftCol();
        if (table.RecordCount() > 0) {
            const int current = DBGrid->currentIndex().row();
            if (current >= 0 && size_t(current) < table.RecordCount())
                FPlace.currentRowNo = table.Record(size_t(current)).RowNo();
            FPlace.topRowNo = table.Record(std::min(size_t(DBGrid->TopRow()), table.RecordCount() - 1)).RowNo();
        }
        CdsModel->DisableControls();
        return;
    }
    CdsModel->EnableControls();
    const LoadKind kind = session_->LastResetKind();
    const bool reload = kind == LoadKind::Reload || kind == LoadKind::AutoReload;
    if (table.RecordCount() == 0) return;
    ShowCurrentRow(reload && FPlace.currentRowNo > 0 ? NearestRecord(table, FPlace.currentRowNo) : 0);
    if (reload) {
        if (FPlace.topRowNo > 0) DBGrid->verticalScrollBar()->setValue(int(NearestRecord(table, FPlace.topRowNo)));
        DBGrid->SetLeftCol(FPlace.leftCol);
    }
}

void TKivMainForm::LoadFailed(const QString& path, std::exception_ptr error, LoadKind kind) {
    if (kind == LoadKind::AutoReload) {
        // Nobody asked for this load: no box, the rows read before stay and say so.
        LoadIndicator->ShowNote(
            QFileInfo::exists(path)
                ? QStringLiteral("Could not reload at %1; showing the rows read before").arg(Now())
                : QStringLiteral("File gone at %1; showing the rows read before").arg(Now()));
        return;
    }
    // The status bar still names the report shown; the failure is in the box.
    HandlerEdge::Run([&] { std::rethrow_exception(error); });
}

void TKivMainForm::Reload() {
    session_->Reload();
}
