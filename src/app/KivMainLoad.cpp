// The window's loads: opening in the background with progress and cancel, reloading the shown
// file (F5, or by itself when the file changes on disk). Each finished table comes in in one swap.
#include "BackgroundLoad.h"
#include "FadingNote.h"
#include "FileWatch.h"
#include "GridPlace.h"
#include "HandlerEdge.h"
#include "KivMain.h"
#include "LoadStatus.h"
#include "TableSearch.h"
#include "Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTime>

namespace {

QString Now() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

std::string FilterOf(const kiv::MeasurementTable& table) {
    return kiv::Windows1252ToUtf8(table.Filter());
}

} // namespace

void TKivMainForm::CreateLoading() {
    Loader = new BackgroundLoad(this);
    Loader->setObjectName(QStringLiteral("Loader"));
    LoadIndicator = new LoadStatus(StatusBar);
    StatusBar->addPermanentWidget(LoadIndicator);
    Watcher = new FileWatch(this);
    Watcher->setObjectName(QStringLiteral("Watcher"));
    connect(Loader, &BackgroundLoad::loaded, this,
            HandlerEdge::Guard([this](const QString& path, kiv::MeasurementTable& table) {
                LoadIndicator->Follow(nullptr);
                CommitLoad(path, table, FLoadKind);
            }));
    connect(Loader, &BackgroundLoad::failed, this,
            HandlerEdge::Guard([this](const QString& path, std::exception_ptr error) {
                LoadIndicator->Follow(nullptr);
                LoadFailed(path, error);
            }));
    connect(LoadIndicator, &LoadStatus::cancelClicked, this, HandlerEdge::Guard([this] { CancelLoad(); }));
    connect(Watcher, &FileWatch::changed, this,
            HandlerEdge::Guard([this](const QString&) { FileChanged(); }));
}

bool TKivMainForm::Loading() const {
    return Loader->Running();
}

void TKivMainForm::StartLoad(const QString& path, LoadKind kind) {
    if (!Loading()) FStatusBeforeLoad = StatusPanel->text();
    Loader->Start(path, FilterOf(Cds), FTrenner.toLatin1());
    FLoadKind = kind;
    // The path being loaded shows at once, as the open command always showed it.
    if (kind == LoadKind::Open) StatusPanel->setText(path);
    LoadIndicator->ShowNote({});
    LoadIndicator->Follow(Loader->Progress());
}

void TKivMainForm::CancelLoad() {
    if (!Loading()) return;
    Loader->Cancel();
    LoadIndicator->Follow(nullptr);
    StatusPanel->setText(FStatusBeforeLoad);
    LoadIndicator->ShowNote(QStringLiteral("Loading cancelled"));
}

void TKivMainForm::CommitLoad(const QString& path, kiv::MeasurementTable& table, LoadKind kind) {
    const bool reload = kind != LoadKind::Open && path == FLoadedFile;
    // Where the user is, by ROWNO: a reload puts the view back there.
    const GridPlace place = GridPlace::Capture(*DBGrid, Cds);
    {
        ControlsDisabler suspended(*CdsModel);
        // The filter may have changed while the table was loading: the box's last word holds.
        const std::string filter = FilterOf(Cds);
        Cds.swap(table);
        if (FilterOf(Cds) != filter) Cds.SetFilter(filter);
        Cds.First();
    }
    StatusPanel->setText(path);
    ShowCurrentRow();
    if (reload) {
        place.Restore(*DBGrid, Cds);
        Notes->Show(QStringLiteral("Reloaded %1").arg(Now()));
    } else {
        AddRecentFile(path);
        LoadIndicator->ShowNote({});
    }
    FLoadedFile = path;
    Watcher->Watch(path);
}

void TKivMainForm::LoadFailed(const QString& path, std::exception_ptr error) {
    if (FLoadKind == LoadKind::AutoReload) {
        // Nobody asked for this load: no box, the rows read before stay and say so.
        LoadIndicator->ShowNote(
            QFileInfo::exists(path)
                ? QStringLiteral("Could not reload at %1; showing the rows read before").arg(Now())
                : QStringLiteral("File gone at %1; showing the rows read before").arg(Now()));
        return;
    }
    if (FLoadKind == LoadKind::Open) StatusPanel->setText(path);
    HandlerEdge::Run([&] { std::rethrow_exception(error); });
}

void TKivMainForm::Reload() {
    if (FLoadedFile.isEmpty()) return;
    if (Loading()) {
        LoadIndicator->ShowNote(QStringLiteral("A load is running (Esc cancels it)"));
        return;
    }
    if (!QFileInfo::exists(FLoadedFile)) {
        LoadIndicator->ShowNote(QStringLiteral("File gone; showing the rows read before"));
        return;
    }
    StartLoad(FLoadedFile, LoadKind::Reload);
}

void TKivMainForm::FileChanged() {
    if (FLoadedFile.isEmpty()) return;
    if (Loading()) {
        Watcher->Retry(); // after the running load: it may be this very file
        return;
    }
    StartLoad(FLoadedFile, LoadKind::AutoReload);
}
