#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ComparedReport;
class QLabel;
class QStatusBar;
class QWidget;
class ReportSession;

// "Compare with..." (Ctrl+D): a second report, chosen as the open one is, loads beside the open
// one, and the status bar says what differs; F8 and Shift+F8 make the next and the previous row of
// the open report that differs the current one, with a note of what changed there; "Close
// comparison" (Ctrl+Shift+D) returns to the single report. A failed load of the second report
// goes to the application's error report.
class CompareCommands : public QObject {
  public:
    using Choose = std::function<std::optional<QString>()>;
    using Note = std::function<void(const QString& text)>;
    CompareCommands(QWidget& window, QStatusBar& statusBar, ReportSession& open, Choose choose, Note note);

    ComparedReport& Compared() { return *compared_; }
    // What the status bar says of the comparison; empty without one.
    QString Summary() const;
    // Makes the next (or the previous) row of the open report that differs the current one and
    // notes what changed in it; notes that there is none that way otherwise.
    void Step(bool forward);

  private:
    void CompareWith();
    void ShowSummary();
    void ListDifferingRows();
    // What changed in the row: "X 52.0008 → 52.0021 (+0.0013)", or that it is only here.
    QString ChangeNote(size_t differing) const;

    ReportSession& open_;
    ComparedReport* compared_;
    QLabel* summary_;
    Choose choose_;
    Note note_;
    // The open report's rows that differ, ascending, each with its entry in the comparison's
    // Differences(), or NoEntry for a row only in the open report.
    static constexpr size_t NoEntry = SIZE_MAX;
    std::vector<std::pair<uint32_t, size_t>> differingRows_;
};
