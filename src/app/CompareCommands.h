#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ComparedReport;
class QLabel;
class QStatusBar;
class QWidget;
class ReportSession;

// "Compare with..." (Ctrl+D): a second report, chosen as the open one is, loads beside the open
// one, and the status bar says what differs; "Close comparison" (Ctrl+Shift+D) returns to the
// single report. A failed load of the second report goes to the application's error report.
class CompareCommands : public QObject {
  public:
    using Choose = std::function<std::optional<QString>()>;
    CompareCommands(QWidget& window, QStatusBar& statusBar, ReportSession& open, Choose choose);

    ComparedReport& Compared() { return *compared_; }
    // What the status bar says of the comparison; empty without one.
    QString Summary() const;

  private:
    void CompareWith();
    void ShowSummary();

    ComparedReport* compared_;
    QLabel* summary_;
    Choose choose_;
};
