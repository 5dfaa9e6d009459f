#pragma once

#include "LoadProgress.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QToolButton;

// The status bar's load area: while a load runs, its progress (percent of the file's bytes, rows
// so far) and a button that cancels it; otherwise a short note ("Reloaded 08:15:02"). A load that
// ends within ShowDelayMs is never shown, so small files do not flicker.
class LoadStatus : public QWidget {
    Q_OBJECT
  public:
    static constexpr int ShowDelayMs = 300;
    static constexpr int PollMs = 100;

    explicit LoadStatus(QWidget* parent = nullptr);

    // Follows a load's progress, of the named file (shown beside the bar when given); null when no
    // load runs any more.
    void Follow(std::shared_ptr<const kiv::LoadProgress> progress, const QString& path = {});
    QString LoadingPath() const;
    // A note for the user; an empty text clears it. Hidden while a load's progress shows.
    void ShowNote(const QString& text);
    QString Note() const;
    // The progress as shown: "37 % · 1,204,551 rows", or "12 % · reading" before the first row.
    QString ProgressText() const;

    QProgressBar* Bar = nullptr;
    QToolButton* CancelButton = nullptr;

  signals:
    void cancelClicked();

  private:
    void Poll();

    std::shared_ptr<const kiv::LoadProgress> progress_;
    QElapsedTimer since_;
    QTimer poll_;
    QLabel* note_ = nullptr;
    QLabel* loading_ = nullptr; // the file being loaded, while the status panel names the shown one
};
