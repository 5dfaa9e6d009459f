#include "ReportSession.h"

#include "BackgroundLoad.h"
#include "ConditionRun.h"
#include "FileWatch.h"
#include "HandlerEdge.h"
#include "LoadError.h"
#include "NativeName.h"
#include "TableSearch.h"
#include "Windows1252.h"

#include <optional>
#include <utility>

namespace {

std::string FilterOf(const kiv::MeasurementTable& table) {
    return kiv::Windows1252ToUtf8(table.Filter());
}

} // namespace

// One change of the table: every registered reader is stopped before it. A change of the rows as
// a whole is bracketed by rowsAboutToReset and rowsReset, and rowsReset follows however the change
// ends: a failed one leaves the table as it was, and the views showing it are never left suspended.
class ReportSession::ChangeScope {
  public:
    // Rows added behind the others (the views hear rowsAppended after).
    explicit ChangeScope(ReportSession& session) : session_(session) { session_.readers_.StopAll(); }
    // The rows replaced as a whole, for this reason.
    ChangeScope(ReportSession& session, LoadKind kind) : session_(session), reset_(kind) {
        session_.readers_.StopAll();
        emit session_.rowsAboutToReset();
    }
    ~ChangeScope() {
        if (!reset_) return;
        session_.lastResetKind_ = *reset_;
        emit session_.rowsReset();
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

  private:
    ReportSession& session_;
    std::optional<LoadKind> reset_;
};

ReportSession::ReportSession(QObject* parent) : QObject(parent) {
    loader_ = new BackgroundLoad(this);
    loader_->setObjectName(QStringLiteral("Loader"));
    conditionRun_ = new ConditionRun(readers_, this);
    conditionRun_->setObjectName(QStringLiteral("ConditionRun"));
    watch_ = new FileWatch(this);
    watch_->setObjectName(QStringLiteral("Watcher"));
    HandlerEdge::Connect(loader_, &BackgroundLoad::loaded, this,
                         [this](const QString& path, kiv::MeasurementTable& table,
                                const kiv::FileIdentity& read) {
                             try {
                                 Commit(path, table, read, loadKind_);
                             } catch (...) { // the shown rows stay; the window hears why as of any load
                                 Failed(path, std::current_exception());
                             }
                         });
    HandlerEdge::Connect(loader_, &BackgroundLoad::failed, this,
                         [this](const QString& path, std::exception_ptr error) { Failed(path, error); });
    HandlerEdge::Connect(loader_, &BackgroundLoad::grown, this,
                         [this](const QString& path, const std::string& appended, const kiv::FileIdentity& read) {
                             Grown(path, appended, read);
                         });
    HandlerEdge::Connect(loader_, &BackgroundLoad::notGrown, this, [this](const QString& path) {
        if (path == path_) Start(path_, LoadKind::AutoReload);
    });
    HandlerEdge::Connect(watch_, &FileWatch::changed, this, [this](const QString&) { FileChanged(); });
}

// The loader and the watch are children: they go in QObject's destructor, after table_ is gone,
// but neither points at table_. A reader still registered stops while the rows are there.
ReportSession::~ReportSession() {
    readers_.StopAll();
    delete conditionRun_; // before the rows: its worker reads them
    conditionRun_ = nullptr;
}

void ReportSession::SetSelection(kiv::RowSelection rows) {
    if (rows == selection_) return;
    selection_ = std::move(rows);
    emit selectionChanged();
}

void ReportSession::SetCurrentRow(size_t tableRow) {
    if (tableRow != kiv::MeasurementTable::npos && tableRow >= table_.TotalRowCount())
        tableRow = kiv::MeasurementTable::npos;
    if (tableRow == currentRow_) return;
    currentRow_ = tableRow;
    emit currentRowChanged(currentRow_);
}

bool ReportSession::Loading() const {
    return loader_->Running();
}

QString ReportSession::LoadingPath() const {
    return loader_->Path();
}

std::shared_ptr<const kiv::LoadProgress> ReportSession::Progress() const {
    return loader_->Progress();
}

void ReportSession::Open(const QString& path) {
    if (!background_) {
        const std::string file = NativeName::Encode(path).toStdString();
        kiv::MeasurementTable table;
        kiv::FileIdentity read;
        table.SetFilter(WantedFilter());
        table.LoadFromFile(file, separator_, nullptr, {}, &read);
        if (table.TotalRowCount() > rowLimit_) throw kiv::TooManyRowsError(file, table.TotalRowCount(), rowLimit_);
        loadCondition_ = nullptr;
        Commit(path, table, read, LoadKind::Open);
        return;
    }
    Start(path, LoadKind::Open);
}

void ReportSession::Start(const QString& path, LoadKind kind) {
    loadCondition_ = condition_;
    loader_->Start(path, WantedFilter(), separator_, rowLimit_, loadCondition_);
    loadKind_ = kind;
    emit loadStarted(path, kind);
}

void ReportSession::Cancel() {
    if (Narrowing()) { // the rows shown stay, and so does their condition
        conditionRun_->Stop();
        condition_ = applied_;
        pendingFilter_.reset();
        emit narrowingEnded();
        emit note(QStringLiteral("Condition cancelled"));
    }
    // Reading what a followed report gained is no load: stopping it would leave its rows unseen
    // until the next change.
    if (!Loading() || loader_->ReadingAppended()) return;
    loader_->Cancel();
    emit loadCancelled();
}

void ReportSession::Close() {
    Cancel();
    loader_->Cancel();
    path_.clear();
    read_ = {};
    watch_->Watch({});
    const bool narrowing = Narrowing();
    {
        ChangeScope change(*this, LoadKind::Open); // stops a condition's test too
        table_.EmptyDataSet();
        if (pendingFilter_) table_.SetFilter(*std::exchange(pendingFilter_, std::nullopt));
        selection_.Clear();
        currentRow_ = kiv::MeasurementTable::npos;
    }
    if (narrowing) emit narrowingEnded(); // the condition wanted holds for the next report
    emit selectionChanged();
    emit currentRowChanged(currentRow_);
}

void ReportSession::SetFilter(std::string_view text) {
    if (condition_) {
        StartNarrowing(std::string(text));
        return;
    }
    if (Narrowing()) { // a condition given up while its test ran
        conditionRun_->Stop();
        pendingFilter_.reset();
        emit narrowingEnded();
    }
    {
        ChangeScope change(*this, LoadKind::Filter);
        table_.SetFilter(text); // all or nothing: a failure keeps the filter and rows shown
        table_.First();
    }
    ResetCursor();
}

std::string ReportSession::WantedFilter() const {
    return pendingFilter_ ? *pendingFilter_ : FilterOf(table_);
}

bool ReportSession::Narrowing() const {
    return conditionRun_->Running();
}

std::shared_ptr<const kiv::LoadProgress> ReportSession::NarrowingProgress() const {
    return conditionRun_->Progress();
}

void ReportSession::SetCondition(std::shared_ptr<const kiv::RowTest> condition) {
    condition_ = std::move(condition);
    if (condition_) {
        StartNarrowing(WantedFilter());
        return;
    }
    const bool wasNarrowing = Narrowing();
    conditionRun_->Stop();
    if (applied_ || pendingFilter_) {
        const bool changes = applied_ != nullptr;
        {
            ChangeScope change(*this, LoadKind::Filter);
            table_.SetFilter(WantedFilter()); // all or nothing
            applied_ = nullptr;
            pendingFilter_.reset();
        }
        ResetCursor();
        if (changes) emit conditionChanged();
    }
    if (wasNarrowing) emit narrowingEnded();
}

void ReportSession::StartNarrowing(const std::string& filter) {
    conditionRun_->Start(table_, filter, condition_,
                         [this, filter, condition = condition_](std::vector<uint32_t> rows, std::exception_ptr error) {
                             pendingFilter_.reset();
                             if (error) {
                                 condition_ = applied_;
                                 emit narrowingEnded();
                                 emit narrowingFailed(error);
                                 return;
                             }
                             const bool changes = applied_ != condition;
                             {
                                 ChangeScope change(*this, LoadKind::Filter);
                                 table_.SetFilterShowingOnly(filter, std::move(rows));
                                 table_.First();
                                 applied_ = condition;
                             }
                             ResetCursor();
                             emit narrowingEnded();
                             if (changes) emit conditionChanged();
                         });
    pendingFilter_ = filter;
    emit narrowingStarted();
}

void ReportSession::Narrow(kiv::MeasurementTable& table) const {
    const std::string filter = WantedFilter();
    const bool filterChanged = FilterOf(table) != filter;
    if (condition_ && (loadCondition_ != condition_ || filterChanged))
        table.SetFilterShowingOnly(filter, table.RowsWhere(filter, *condition_));
    else if (!condition_ && (table.Narrowed() || filterChanged))
        table.SetFilter(filter);
}

void ReportSession::Commit(const QString& path, kiv::MeasurementTable& table, const kiv::FileIdentity& read,
                           LoadKind kind) {
    const bool reload = kind != LoadKind::Open && path == path_;
    // Whatever may fail is done aside first, so that a failure leaves the shown rows as they were.
    // The filter may have changed while the table was loading: the last one set holds.
    Narrow(table);
    // Table-row indexes of a reloaded report name the same lines; those past its end are gone.
    kiv::RowSelection kept;
    if (reload)
        for (const auto& range : selection_.Ranges())
            kept.AddRange(range.first, std::min(range.end, table.TotalRowCount()));
    const bool selectionChanges = !(kept == selection_);
    const bool narrowing = Narrowing();
    const bool conditionChanges = applied_ != condition_;
    {
        ChangeScope change(*this, reload ? kind : LoadKind::Open); // stops a condition's test too
        table_.swap(table);
        table_.First();
        path_ = path;
        read_ = read;
        selection_ = std::move(kept);
        applied_ = condition_;
        pendingFilter_.reset();
    }
    if (narrowing) emit narrowingEnded();
    if (conditionChanges) emit conditionChanged();
    if (selectionChanges) emit selectionChanged();
    ResetCursor();
    // From what was read, not from how the file looks now: a line appended during the load is
    // a change still to show.
    watch_->Watch(path, read);
    emit loaded(path, lastResetKind_);
}

void ReportSession::ResetCursor() {
    const bool reload = lastResetKind_ == LoadKind::Reload || lastResetKind_ == LoadKind::AutoReload;
    if (reload && currentRow_ < table_.TotalRowCount()) return;
    // A new filter keeps the current row when it is still shown: the views keep the user's place.
    if (lastResetKind_ == LoadKind::Filter && currentRow_ < table_.TotalRowCount()) {
        const int32_t rowNo = int32_t(currentRow_ + 1);
        const size_t record = kiv::RecordForLine(table_, rowNo);
        if (record < table_.RecordCount() && table_.Record(record).RowNo() == rowNo) return;
    }
    SetCurrentRow(table_.RecordCount() ? size_t(table_.Record(0).RowNo() - 1) : kiv::MeasurementTable::npos);
}

void ReportSession::Failed(const QString& path, std::exception_ptr error) {
    emit loadFailed(path, error, loadKind_);
}

void ReportSession::Reload() {
    if (path_.isEmpty()) return;
    if (Loading() && !loader_->ReadingAppended()) {
        emit note(QStringLiteral("A load is running (Esc cancels it)"));
        return;
    }
    Start(path_, LoadKind::Reload); // a read of what was appended gives way: this reads it all
}

void ReportSession::FileChanged() {
    if (path_.isEmpty()) return;
    if (Loading()) {
        watch_->Retry(); // after the running load: it may be this very file
        return;
    }
    // An export or a copy reading the rows finishes on them first; the watch asks again.
    if (!readers_.Empty()) {
        watch_->Retry();
        return;
    }
    // Only what was appended is read when the rows are those of the file as last seen.
    if (table_.FileBytes() == read_.size && read_.size >= table_.FileTail().size()) {
        // A writer still at work may be inside a line: that line waits for its end or for quiet.
        writerQuiet_ = watch_->Settled();
        loader_->StartReadAppended(path_, read_, std::string(table_.FileHead()), std::string(table_.FileTail()));
        loadKind_ = LoadKind::AutoReload;
        return;
    }
    Start(path_, LoadKind::AutoReload);
}

void ReportSession::Grown(const QString& path, const std::string& fileAppended, const kiv::FileIdentity& read) {
    if (path != path_ || table_.FileBytes() != read_.size) {
        if (!path_.isEmpty()) Start(path_, LoadKind::AutoReload);
        return;
    }
    if (fileAppended.empty()) { // told of a change the last follow had read already
        read_ = read;
        watch_->Watch(path_, read);
        return;
    }
    // What is taken counts as read; the watch, told of less than the file holds, reports the rest
    // after its next quiet spell.
    const std::string_view appended =
        writerQuiet_ ? std::string_view(fileAppended)
                     : std::string_view(fileAppended).substr(0, table_.WholeLineBytes(fileAppended));
    kiv::FileIdentity taken = read;
    taken.size = read_.size + appended.size();
    if (appended.empty()) {
        watch_->Watch(path_, taken);
        return;
    }
    const size_t shownBefore = table_.RecordCount();
    // A last line without its break yet changes: the views read the rows again.
    const bool lastRowChanges = table_.EndsInsideLine();
    bool added = false;
    std::exception_ptr error;
    {
        std::optional<ChangeScope> change;
        if (lastRowChanges)
            change.emplace(*this, LoadKind::AutoReload);
        else
            change.emplace(*this);
        try {
            added = table_.AppendFileBytes(appended, separator_, rowLimit_, applied_.get()); // all or nothing
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        emit loadFailed(path, error, LoadKind::AutoReload);
        return;
    }
    if (!added) { // too few bytes yet to know the encoding, or too many rows: the whole load says
        Start(path_, LoadKind::AutoReload);
        return;
    }
    read_ = taken;
    if (!lastRowChanges && table_.RecordCount() > shownBefore)
        emit rowsAppended(shownBefore, table_.RecordCount() - shownBefore);
    // From what was taken: a change since, or a line held back, is a change still to show.
    watch_->Watch(path_, taken);
    if (lastRowChanges) emit loaded(path_, LoadKind::AutoReload);
}
