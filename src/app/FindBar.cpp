/*
 * Builds the find bar and runs each find in time slices on the UI thread. Find builds a
 * kiv::TableSearch and a kiv::SearchRun that starts at the grid's current cell, then calls
 * ContinueSearch. ContinueSearch steps the run until its slice time is used up, and restarts the
 * zero-interval timer steps_ to go on after pending events. Two Escape shortcuts take turns:
 * close_ hides the bar while idle, stop_ ends a running find. StopSearch drops the run and swaps
 * them back. ShowFound either moves the grid to the hit or writes "Not found".
 */
#include "FindBar.h"

#include "BarParts.h"
#include "ElidedLabel.h"
#include "HandlerEdge.h"
#include "YornDBControls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

ReportFindBar::ReportFindBar(const MeasurementTableModel& model, TyornDBGrid& grid, QWidget* parent)
    : QWidget(parent), model_(model), grid_(grid) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = BarParts::Layout(*this);

    auto* label = new QLabel(QStringLiteral("Find"), this);
    TextBox = BarParts::TextBox(*this, "FindText", QStringLiteral("Find text"), 220);
    label->setBuddy(TextBox);
    PreviousButton = BarParts::Button(*this, "FindPrevious", QStringLiteral("Previous"),
                                      QStringLiteral("Find previous (Shift+F3)"));
    NextButton =
        BarParts::Button(*this, "FindNext", QStringLiteral("Next"), QStringLiteral("Find next (F3)"));
    MatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    NoteLabel = new ElidedLabel(this);
    NoteLabel->setObjectName(QStringLiteral("FindNote"));

    layout->addWidget(label);
    layout->addWidget(TextBox);
    layout->addWidget(PreviousButton);
    layout->addWidget(NextButton);
    layout->addWidget(MatchCase);
    layout->addWidget(NoteLabel, 1);

    HandlerEdge::Connect(TextBox, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    HandlerEdge::Connect(NextButton, &QToolButton::clicked, this, [this](bool) { FindNext(); });
    HandlerEdge::Connect(PreviousButton, &QToolButton::clicked, this, [this](bool) { FindPrevious(); });
    // A note about an earlier search would mislead once the text, the case or the table changes.
    connect(TextBox, &QLineEdit::textEdited, NoteLabel, &QLabel::clear);
    connect(MatchCase, &QCheckBox::toggled, NoteLabel, &QLabel::clear);
    connect(&model_, &QAbstractItemModel::modelReset, NoteLabel, &QLabel::clear);
    // A find reads the rows it was started on: new rows end it before they come.
    HandlerEdge::Connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this,
                         [this](auto&&...) { StopSearch(); });
    // Escape belongs to the bar while the focus is in it; it never reaches the window's keys.
    close_ =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Disabled by Find while a search runs, so only stop_ answers Escape then.
    HandlerEdge::Connect(close_, &QShortcut::activated, this, [this] { Close(); });
    // While a find runs, Escape stops it wherever the focus is in the window.
    stop_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    // Only one of the two Escape shortcuts is enabled at a time, so a key press never matches
    // both.
    stop_->setEnabled(false);
    HandlerEdge::Connect(stop_, &QShortcut::activated, this, [this] {
        StopSearch();
        NoteLabel->setText(QStringLiteral("Search stopped"));
    });
    // A zero interval fires once pending events are handled, and keeps firing until StopSearch
    // stops it.
    steps_.setInterval(0);
    HandlerEdge::Connect(&steps_, &QTimer::timeout, this, [this](auto&&...) { ContinueSearch(); });
    hide();
}

void ReportFindBar::Open() {
    show();
    TextBox->setFocus(Qt::ShortcutFocusReason);
    TextBox->selectAll();
}

void ReportFindBar::Close() {
    hide();
    grid_.setFocus(Qt::OtherFocusReason);
}

void ReportFindBar::FindNext() {
    Find(kiv::SearchDirection::Forward);
}

void ReportFindBar::FindPrevious() {
    Find(kiv::SearchDirection::Backward);
}

QString ReportFindBar::Note() const {
    return NoteLabel->text();
}

void ReportFindBar::Find(kiv::SearchDirection direction) {
    // With nothing to look for, F3 or a button only opens the bar so the user can type.
    if (TextBox->text().isEmpty()) {
        Open();
        return;
    }
    // A find started by shortcut while the bar is hidden still needs its note visible.
    show();
    // Ends any running find first, so its run is dropped before the search it was made from is
    // replaced.
    StopSearch();
    search_ = std::make_unique<kiv::TableSearch>(TextBox->text().toStdString(), MatchCase->isChecked());
    std::optional<kiv::TableCell> from;
    // With no current cell, from stays empty and the run chooses its own start.
    if (const QModelIndex current = grid_.currentIndex(); current.isValid())
        from = kiv::TableCell{size_t(current.row()), current.column()};
    run_ = std::make_unique<kiv::SearchRun>(*search_, model_.Table(), from, direction);
    // Times the whole find, across slices, for the progress threshold.
    started_.start();
    close_->setEnabled(false);
    stop_->setEnabled(true);
    // The first slice runs at once, so a short find answers before this handler returns.
    ContinueSearch();
}

void ReportFindBar::StopSearch() {
    steps_.stop();
    run_.reset();
    close_->setEnabled(true);
    stop_->setEnabled(false);
}

void ReportFindBar::ContinueSearch() {
    if (!run_) return;
    // Slices short enough for the window to stay live; a find that ends within its first slice
    // answers at once, like one that never left the handler.
    QElapsedTimer slice;
    slice.start();
    // Step returns true once the run is finished; the clock is checked only between steps of
    // rowsPerStep rows.
    while (!run_->Step(pace_.rowsPerStep)) {
        if (slice.elapsed() < pace_.sliceMs) continue;
        if (started_.elapsed() >= pace_.progressAfterMs) {
            // At least 1 avoids dividing by zero on an empty table; 300000 of 1200000 records done
            // reads "Searching... 25 %".
            const size_t total = std::max<size_t>(run_->RecordsTotal(), 1);
            NoteLabel->setText(
                QStringLiteral("Searching... %1 %").arg(int(run_->RecordsDone() * 100 / total)));
        }
        // Restarting the timer gives the event loop its turn, and the next timeout continues here.
        steps_.start();
        return;
    }
    // Taken before StopSearch, which destroys the run holding the result.
    const kiv::SearchResult result = run_->Result();
    StopSearch();
    ShowFound(result);
}

void ReportFindBar::ShowFound(const kiv::SearchResult& result) {
    if (!result.cell) {
        NoteLabel->setText(QStringLiteral("Not found"));
        return;
    }
    // A plain hit clears any older note.
    NoteLabel->setText(result.wrapped ? QStringLiteral("Search wrapped") : QString());
    const QModelIndex found = model_.index(int(result.cell->record), result.cell->column);
    grid_.GoToCell(found, TyornDBGrid::Placement::Middle);
}
