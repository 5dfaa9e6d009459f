/*
 * Builds the condition bar and keeps its text box, its note and the session's applied condition in
 * step. Apply parses the text into a kiv::Condition and hands it to the session, keeping both the
 * text and the condition object as pending. When the session reports a changed condition,
 * ConditionChanged adopts the pending text only if the applied condition is that same object. A
 * narrowing that ended without it puts the applied text back in the box. AddTo fills a context
 * menu with the open command and quick conditions built from the current row's value in a clicked
 * column.
 */
#include "ConditionBar.h"

#include "BarParts.h"
#include "Condition.h"
#include "ElidedLabel.h"
#include "HandlerEdge.h"
#include "QuickCondition.h"
#include "ReportSession.h"
#include "Windows1252.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

ConditionBar::ConditionBar(ReportSession& session, QWidget& grid, QWidget* parent)
    : QWidget(parent), session_(session), grid_(grid) {
    setObjectName(QStringLiteral("ConditionBar"));
    auto* layout = BarParts::Layout(*this);

    auto* label = new QLabel(QStringLiteral("Show rows where"), this);
    TextBox = BarParts::TextBox(*this, "ConditionText", QStringLiteral("Condition"), 520);
    TextBox->setPlaceholderText(QStringLiteral("abs(Z) > 0.01 and TYPE = \"CIR\""));
    label->setBuddy(TextBox);
    ApplyButton = BarParts::Button(*this, "ConditionApply", QStringLiteral("Apply"),
                                   QStringLiteral("Show the rows where it holds (Enter)"));
    ClearButton = BarParts::Button(*this, "ConditionClear", QStringLiteral("Show all"),
                                   QStringLiteral("Clear the condition"));
    NoteLabel = new ElidedLabel(this);
    NoteLabel->setObjectName(QStringLiteral("ConditionNote"));
    layout->addWidget(label);
    layout->addWidget(TextBox, 1);
    layout->addWidget(ApplyButton);
    layout->addWidget(ClearButton);
    layout->addWidget(NoteLabel, 1);

    HandlerEdge::Connect(TextBox, &QLineEdit::returnPressed, this, [this] { Apply(TextBox->text()); });
    HandlerEdge::Connect(ApplyButton, &QToolButton::clicked, this, [this](bool) { Apply(TextBox->text()); });
    HandlerEdge::Connect(ClearButton, &QToolButton::clicked, this, [this](bool) { Clear(); });
    // Typing clears an old refusal message; setText from code does not emit textEdited, so it
    // leaves the note alone.
    connect(TextBox, &QLineEdit::textEdited, NoteLabel, &QLabel::clear);
    HandlerEdge::Connect(&session_, &ReportSession::conditionChanged, this, [this] { ConditionChanged(); });
    // A test stopped or failed: the box shows the condition the rows are shown by again.
    HandlerEdge::Connect(&session_, &ReportSession::narrowingEnded, this, [this] {
        // Returns while a test still runs, when nothing was pending, or when the pending condition
        // is the one now applied (it succeeded); otherwise the box's unapplied text is replaced by
        // applied_.
        if (session_.Narrowing() || !pendingCondition_ || session_.AppliedCondition() == pendingCondition_)
            return;
        pendingCondition_ = nullptr;
        TextBox->setText(applied_);
    });
    HandlerEdge::Connect(&session_, &ReportSession::narrowingFailed, this, [](std::exception_ptr error) {
        std::rethrow_exception(error); // to the error report; the rows stay as they were
    });
    // Escape in the bar first stops a test still running, as it does elsewhere in the window.
    close_ =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // WidgetWithChildrenShortcut makes Escape act only while the focus is in the bar or a child of
    // it; a first press cancels a running test, a second closes the bar.
    HandlerEdge::Connect(close_, &QShortcut::activated, this, [this] {
        if (session_.Narrowing())
            session_.Cancel();
        else
            Close();
    });
    hide();
}

// A null text (the default argument) keeps the box's text and selects all of it for overtyping;
// any other text, even an empty one, replaces it with the cursor at its end, so AddTo's "Z "
// leaves the cursor after the space.
void ConditionBar::Open(const QString& text) {
    show();
    if (!text.isNull()) TextBox->setText(text);
    TextBox->setFocus(Qt::ShortcutFocusReason);
    if (text.isNull())
        TextBox->selectAll();
    else
        TextBox->end(false);
}

void ConditionBar::Close() {
    // Focus goes back to the grid either way; with a condition applied the bar stays visible.
    if (!session_.AppliedCondition()) hide();
    grid_.setFocus(Qt::OtherFocusReason);
}

bool ConditionBar::Apply(const QString& text) {
    show();
    // Blank or whitespace-only text clears the condition instead of being parsed, and counts as
    // accepted.
    if (text.trimmed().isEmpty()) {
        Clear();
        return true;
    }
    std::shared_ptr<const kiv::Condition> condition;
    // A refused condition throws kiv::ConditionError: its message goes to the note, and neither
    // the session nor the pending text and condition change.
    try {
        condition = std::make_shared<const kiv::Condition>(text.toStdString());
    } catch (const kiv::ConditionError& e) {
        NoteLabel->setText(QString::fromUtf8(e.what()));
        return false;
    }
    NoteLabel->clear();
    // Recorded before SetCondition, so that conditionChanged, whenever it comes, can match the
    // applied condition to this object by pointer and take this text for applied_.
    pending_ = text;
    pendingCondition_ = condition;
    session_.SetCondition(condition);
    return true;
}

// applied_ is emptied later by ConditionChanged once the session reports no condition; the bar is
// not hidden here.
void ConditionBar::Clear() {
    TextBox->clear();
    NoteLabel->clear();
    pendingCondition_ = nullptr;
    session_.SetCondition(nullptr);
}

void ConditionBar::ShowTypes(const QStringList& filters) {
    std::vector<std::string> texts;
    for (const QString& filter : filters)
        texts.push_back(filter.toStdString());
    // kiv::AnyOfTypes turns the type texts into one condition text, which is shown and applied
    // like typed text.
    const QString condition = QString::fromStdString(kiv::AnyOfTypes(texts));
    TextBox->setText(condition);
    Apply(condition);
}

QString ConditionBar::Note() const {
    return NoteLabel->text();
}

void ConditionBar::AddTo(QMenu& menu, int column) {
    const QString title =
        column >= 0 ? QString::fromLatin1(kiv::MeasurementTable::FieldDefs[size_t(column)].name) : QString();
    QAction* action = menu.addAction(QStringLiteral("Show rows where..."));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    HandlerEdge::Connect(action, &QAction::triggered, this, [this, title](bool) {
        // The column title is put in the box only when the box is empty, so typed text is never
        // overwritten; otherwise the box opens with its text selected.
        if (title.isEmpty() || !TextBox->text().trimmed().isEmpty())
            Open();
        else
            Open(title + QLatin1Char(' '));
    });
    const kiv::MeasurementTable& table = session_.Table();
    const size_t row = session_.CurrentRow();
    // Quick conditions need a real column and a current row within the table; without them the
    // menu gets only the open command.
    if (column < 0 || row >= table.TotalRowCount()) return;
    const std::string rowNo = std::to_string(row + 1);
    // For the row-number column the value is the current row plus one, e.g. row 41 gives "42";
    // other columns use the row's text.
    const std::string_view value =
        column == kiv::MeasurementTable::RowNoField ? std::string_view(rowNo) : table.Row(row).Text(column);
    // Only the first 40 bytes of the value, converted from Windows-1252, appear in labels; the
    // conditions use the full value.
    const QString shownValue = QString::fromStdString(kiv::Windows1252ToUtf8(value.substr(0, 40)));
    const std::string applied = applied_.toStdString();
    const auto addQuick = [&](kiv::QuickTest test, const QString& label) {
        const std::optional<std::string> quick = kiv::QuickCondition(title.toStdString(), value, test);
        // kiv::QuickCondition gives nothing when the test cannot be made for this column and
        // value, and then no item is added.
        if (!quick) return;
        // Ampersands are doubled so a value such as "A&B" shows as written instead of making a
        // mnemonic.
        QAction* item = menu.addAction(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        const QString condition = QString::fromStdString(kiv::BothConditions(applied, *quick));
        HandlerEdge::Connect(item, &QAction::triggered, this, [this, condition, test](bool) {
            // Between is only opened in the bar; the other tests are applied at once and, if
            // accepted, written into the box, which Apply does not do itself.
            if (test == kiv::QuickTest::Between)
                Open(condition); // the user gives the upper end
            else if (Apply(condition))
                TextBox->setText(condition);
        });
    };
    const QString where = applied.empty() ? QStringLiteral("Show rows where %1 %2 %3")
                                          : QStringLiteral("Narrow to rows where %1 %2 %3");
    // With column Z, value 0.5 and no condition applied, the first item reads "Show rows where Z =
    // 0.5"; an empty value shows as "(empty)".
    const QString quoted = value.empty() ? QStringLiteral("(empty)") : shownValue;
    addQuick(kiv::QuickTest::Equal, where.arg(title, QStringLiteral("="), quoted));
    addQuick(kiv::QuickTest::NotEqual, where.arg(title, QStringLiteral("!="), quoted));
    addQuick(kiv::QuickTest::Greater, where.arg(title, QStringLiteral(">"), quoted));
    addQuick(kiv::QuickTest::Less, where.arg(title, QStringLiteral("<"), quoted));
    addQuick(kiv::QuickTest::Between,
             where.arg(title, QStringLiteral("is between"), quoted + QStringLiteral(" and...")));
    addQuick(kiv::QuickTest::NotEmpty, where.arg(title, QStringLiteral("is"), QStringLiteral("not empty")));
}

void ConditionBar::ConditionChanged() {
    const std::shared_ptr<const kiv::RowTest>& applied = session_.AppliedCondition();
    if (!applied) {
        // With no condition the applied text is forgotten, but the bar stays as it is until Close
        // hides it.
        applied_.clear();
        return;
    }
    // Only a condition this bar applied brings its text; one applied another way leaves applied_
    // as it was.
    if (applied == pendingCondition_) applied_ = pending_;
    show(); // an active condition is never out of sight
}
