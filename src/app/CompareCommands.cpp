#include "CompareCommands.h"

#include "ComparedReport.h"
#include "HandlerEdge.h"
#include "KeyboardCommands.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include <utility>

namespace {

QString Count(size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

CompareCommands::CompareCommands(QWidget& window, QStatusBar& statusBar, ReportSession& open, Choose choose)
    : QObject(&window), compared_(new ComparedReport(open, this)), summary_(new QLabel(&statusBar)),
      choose_(std::move(choose)) {
    summary_->setObjectName(QStringLiteral("ComparisonSummary"));
    summary_->hide();
    statusBar.addWidget(summary_);
    KeyboardCommands::Add(window, QStringLiteral("Compare with..."), QKeySequence(Qt::CTRL | Qt::Key_D),
                          [this] { CompareWith(); });
    KeyboardCommands::Add(window, QStringLiteral("Close comparison"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                          [this] { compared_->Close(); });
    ReportSession& other = compared_->Other();
    HandlerEdge::Connect(compared_, &ComparedReport::comparisonChanged, this, [this] { ShowSummary(); });
    HandlerEdge::Connect(&other, &ReportSession::loadStarted, this, [this] { ShowSummary(); });
    HandlerEdge::Connect(&other, &ReportSession::loaded, this, [this] { ShowSummary(); });
    HandlerEdge::Connect(&other, &ReportSession::loadCancelled, this, [this] { ShowSummary(); });
    HandlerEdge::Connect(&other, &ReportSession::loadFailed, this, [this](const QString&, std::exception_ptr error) {
        ShowSummary();
        std::rethrow_exception(error);
    });
}

void CompareCommands::CompareWith() {
    if (const std::optional<QString> chosen = choose_()) compared_->Other().Open(*chosen);
}

QString CompareCommands::Summary() const {
    const ReportSession& other = std::as_const(*compared_).Other();
    const QString name = QFileInfo(other.Loading() ? other.LoadingPath() : other.Path()).fileName();
    if (other.Loading()) return QStringLiteral("Loading %1 to compare with...").arg(name);
    const kiv::ReportComparison* comparison = compared_->Comparison();
    if (!comparison) return other.Path().isEmpty() ? QString() : QStringLiteral("Comparing with %1...").arg(name);
    if (comparison->Same()) return QStringLiteral("Same as %1").arg(name);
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
