/*
 * Shows a load in the status bar. Follow stores the shared progress and starts a timer whose ticks
 * run Poll. Once ShowDelayMs has passed, Poll fills the bar and shows it with the cancel button in
 * place of the note. Follow(nullptr) stops polling, hides all of that and brings back any note.
 * ShowNote sets the text but keeps the note hidden while the bar is up.
 */
#include "LoadStatus.h"

#include "HandlerEdge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>

LoadStatus::LoadStatus(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoadStatus"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(4);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("LoadNote"));
    layout->addWidget(note_);
    loading_ = new QLabel(this);
    loading_->setObjectName(QStringLiteral("LoadingPath"));
    loading_->hide();
    layout->addWidget(loading_);
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("LoadBar"));
    // The bar counts per mille, so the bar moves in tenths of a percent; ProgressText divides by
    // 10 for the whole percent it prints.
    Bar->setRange(0, 1000);
    Bar->setFixedWidth(260);
    Bar->setTextVisible(true);
    Bar->hide();
    layout->addWidget(Bar);
    CancelButton = new QToolButton(this);
    CancelButton->setObjectName(QStringLiteral("LoadCancel"));
    CancelButton->setText(QStringLiteral("Cancel"));
    CancelButton->setToolTip(QStringLiteral("Stop loading and keep the rows shown (Esc)"));
    CancelButton->setFocusPolicy(Qt::NoFocus);
    CancelButton->hide();
    layout->addWidget(CancelButton);
    connect(CancelButton, &QToolButton::clicked, this, &LoadStatus::cancelClicked);
    poll_.setInterval(PollMs);
    HandlerEdge::Connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
}

void LoadStatus::Follow(std::shared_ptr<const kiv::LoadProgress> progress, const QString& path) {
    progress_ = std::move(progress);
    // A path is shown only alongside a progress, so Follow(nullptr) also clears it.
    loading_->setText(progress_ && !path.isEmpty() ? QStringLiteral("Loading %1").arg(path) : QString());
    if (progress_) {
        // Restarted on every Follow, so each new load waits ShowDelayMs again before anything
        // appears.
        since_.start();
        poll_.start();
        return;
    }
    poll_.stop();
    loading_->hide();
    Bar->hide();
    CancelButton->hide();
    // A note set while the bar showed reappears now, if it has text.
    note_->setVisible(!note_->text().isEmpty());
}

void LoadStatus::ShowNote(const QString& text) {
    note_->setText(text);
    note_->setVisible(!text.isEmpty() && !Bar->isVisible());
}

QString LoadStatus::Note() const {
    return note_->text();
}

QString LoadStatus::LoadingPath() const {
    return loading_->text();
}

QString LoadStatus::ProgressText() const {
    if (!progress_) return {};
    const uint64_t total = progress_->bytesTotal.load(std::memory_order_relaxed);
    const uint64_t done = progress_->bytesDone.load(std::memory_order_relaxed);
    const uint64_t rows = progress_->rows.load(std::memory_order_relaxed);
    // done is capped at total so the value never passes 1000, and a zero total gives 0: done 37 of
    // total 100 gives 370, shown as "37 %".
    const int permille = total ? int(std::min<uint64_t>(done, total) * 1000 / total) : 0;
    // Rows are counted only once the text is split: until then "0 rows" would look stuck.
    if (rows == 0 && done <= kiv::LoadProgress::ReadShare(total))
        return QStringLiteral("%1 % · reading").arg(permille / 10);
    return QStringLiteral("%1 % · %2 rows")
        .arg(permille / 10)
        .arg(QLocale(QLocale::English).toString(qulonglong(rows)));
}

void LoadStatus::Poll() {
    // Ticks within ShowDelayMs of Follow return at once, so a short load shows no bar.
    if (!progress_ || since_.elapsed() < ShowDelayMs) return;
    const uint64_t total = progress_->bytesTotal.load(std::memory_order_relaxed);
    const uint64_t done = progress_->bytesDone.load(std::memory_order_relaxed);
    Bar->setValue(total ? int(std::min<uint64_t>(done, total) * 1000 / total) : 0);
    Bar->setFormat(ProgressText());
    note_->hide();
    loading_->setVisible(!loading_->text().isEmpty());
    Bar->show();
    CancelButton->show();
}
