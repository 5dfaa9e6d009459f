/*
 * Joins a ComparedReport to the window. Keyboard commands open and close the second report and
 * step through differences, and a status-bar label shows Summary(). Whenever the comparison
 * changes, ListDifferingRows rebuilds a sorted list of the open report's differing rows. Step
 * searches that list by binary search from the current row, and ChangeNote turns one entry into a
 * note. Load events of the second report only refresh the label; the comparison itself arrives
 * through comparisonChanged.
 */
#include "CompareCommands.h"

#include "AnsiText.h"
#include "ComparedReport.h"
#include "HandlerEdge.h"
#include "KeyboardCommands.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// The singular is used only for exactly 1: "1 row", "0 rows", "3 rows".
QString Count(size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

CompareCommands::CompareCommands(QWidget& window, QStatusBar& statusBar, ReportSession& open, Choose choose,
                                 Note note)
    : QObject(&window), open_(open), compared_(new ComparedReport(open, this)), summary_(new QLabel(&statusBar)),
      choose_(std::move(choose)), note_(std::move(note)) {
    summary_->setObjectName(QStringLiteral("ComparisonSummary"));
    // Hidden until ShowSummary has text for it.
    summary_->hide();
    statusBar.addWidget(summary_);
    KeyboardCommands::Add(window, QStringLiteral("Compare with..."), QKeySequence(Qt::CTRL | Qt::Key_D),
                          [this] { CompareWith(); });
    KeyboardCommands::Add(window, QStringLiteral("Close comparison"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                          [this] { compared_->Close(); });
    KeyboardCommands::Add(window, QStringLiteral("Next difference"), QKeySequence(Qt::Key_F8), [this] { Step(true); });
    KeyboardCommands::Add(window, QStringLiteral("Previous difference"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                          [this] { Step(false); });
    ReportSession& other = compared_->Other();
    // The list is rebuilt before the label, so both reflect the same comparison.
    HandlerEdge::Connect(compared_, &ComparedReport::comparisonChanged, this, [this] {
        ListDifferingRows();
        ShowSummary();
    });
    HandlerEdge::Connect(&other, &ReportSession::loadStarted, this, [this] { ShowSummary(); });
    HandlerEdge::Connect(&other, &ReportSession::loaded, this, [this] { ShowSummary(); });
    HandlerEdge::Connect(&other, &ReportSession::loadCancelled, this, [this] { ShowSummary(); });
    // The label is updated first; then the load's error is thrown again from the handler.
    HandlerEdge::Connect(&other, &ReportSession::loadFailed, this, [this](const QString&, std::exception_ptr error) {
        ShowSummary();
        std::rethrow_exception(error);
    });
}

void CompareCommands::CompareWith() {
    // A cancelled choice (no value) leaves the comparison as it is.
    if (const std::optional<QString> chosen = choose_()) compared_->Other().Open(*chosen);
}

QString CompareCommands::Summary() const {
    const ReportSession& other = std::as_const(*compared_).Other();
    // While a load runs, the label names the file being loaded rather than the one already beside.
    const QString name = QFileInfo(other.Loading() ? other.LoadingPath() : other.Path()).fileName();
    if (other.Loading()) return QStringLiteral("Loading %1 to compare with...").arg(name);
    const kiv::ReportComparison* comparison = compared_->Comparison();
    // A second report with no result yet means the comparison is still running.
    if (!comparison) return other.Path().isEmpty() ? QString() : QStringLiteral("Comparing with %1...").arg(name);
    if (comparison->Same()) return QStringLiteral("Same as %1").arg(name);
    // Example: "Compared with b.kiv: 3 changed cells in 2 rows, 1 row only here, 4 only in b.kiv".
    return QStringLiteral("Compared with %1: %2 in %3, %4 only here, %5 only in %1")
        .arg(name, Count(comparison->ChangedCells(), "changed cell", "changed cells"),
             Count(comparison->ChangedRows(), "row", "rows"), Count(comparison->OnlyInA().size(), "row", "rows"),
             QString::number(comparison->OnlyInBRows()));
}

void CompareCommands::ShowSummary() {
    const QString summary = Summary();
    summary_->setText(summary);
    summary_->setVisible(!summary.isEmpty());
}

void CompareCommands::ListDifferingRows() {
    differingRows_.clear();
    const kiv::ReportComparison* comparison = compared_->Comparison();
    if (!comparison) return;
    const auto& differences = comparison->Differences();
    for (size_t i = 0; i < differences.size(); ++i)
        if (differences[i].rowA != kiv::ReportComparison::NoRow) differingRows_.push_back({differences[i].rowA, i});
    for (const uint32_t row : comparison->OnlyInA())
        differingRows_.push_back({row, NoEntry});
    // Pairs sort by row, then by entry, so NoEntry comes last among entries of equal row.
    std::sort(differingRows_.begin(), differingRows_.end());
}

void CompareCommands::Step(bool forward) {
    if (!compared_->Comparison()) return;
    const size_t current = open_.CurrentRow();
    // Compares an entry's row with a plain row number, for lower_bound.
    const auto byRow = [](const std::pair<uint32_t, size_t>& entry, size_t row) { return entry.first < row; };
    size_t i = 0;
    if (forward) {
        // Forward takes the first entry whose row is above the current one, or the first of all
        // without a current row. Rows {3, 7, 12} with current 7 give index 2, row 12.
        i = current == kiv::MeasurementTable::npos
                ? 0
                : size_t(std::lower_bound(differingRows_.begin(), differingRows_.end(), current + 1, byRow) -
                         differingRows_.begin());
        if (i == differingRows_.size()) return note_(QStringLiteral("No further difference"));
    } else {
        // Backward takes the entry before the first whose row is at least the current one. Current
        // 7 gives before 1, so row 3; without a current row it takes the last entry.
        const size_t before = current == kiv::MeasurementTable::npos ? differingRows_.size()
                                                                     : size_t(std::lower_bound(differingRows_.begin(),
                                                                                               differingRows_.end(),
                                                                                               current, byRow) -
                                                                              differingRows_.begin());
        if (before == 0) return note_(QStringLiteral("No earlier difference"));
        i = before - 1;
    }
    // The note is built after the move, from the same entry.
    open_.SetCurrentRow(differingRows_[i].first);
    note_(ChangeNote(i));
}

QString CompareCommands::ChangeNote(size_t differing) const {
    const auto [row, entry] = differingRows_[differing];
    const QString line = QStringLiteral("Line %1: ").arg(row + 1);
    if (entry == NoEntry) return line + QStringLiteral("only in this report");
    const kiv::ReportComparison::RowDifference& difference = compared_->Comparison()->Differences()[entry];
    const kiv::RowView rowA = open_.Table().Row(difference.rowA);
    const kiv::RowView rowB = compared_->Other().Table().Row(difference.rowB);
    QStringList changes;
    for (int field = kiv::MeasurementTable::TypeField; field <= kiv::MeasurementTable::LastTextField; ++field) {
        // changedFields holds one bit per field number; only the fields from TypeField to
        // LastTextField are listed.
        if (!(difference.changedFields >> field & 1)) continue;
        const std::string_view a = rowA.Text(field), b = rowB.Text(field);
        QString change = QStringLiteral("%1 %2 \u2192 %3")
                             .arg(QLatin1String(kiv::MeasurementTable::FieldDefs[size_t(field)].name.data(),
                                                qsizetype(kiv::MeasurementTable::FieldDefs[size_t(field)].name.size())),
                                  AnsiToQString(a), AnsiToQString(b));
        // The parenthesis, as "(+0.0013)", is added only when SignedDifference returns text.
        if (const std::string moved = kiv::SignedDifference(a, b); !moved.empty())
            change += QStringLiteral(" (%1)").arg(QString::fromStdString(moved));
        changes << change;
    }
    return line + changes.join(QStringLiteral(", "));
}
