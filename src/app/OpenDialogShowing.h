#pragma once

#include <QStringList>

class QFileDialog;
class QLineEdit;
class QWidget;

// One showing of the open dialog, made around its exec. Before: the dialog starts at the first of
// the given files that still exists (the shown report, then the recent files, newest first): in its
// folder, its name selected in the name box, so Enter opens it again and typing replaces it; with
// none, the name box is empty. After: nothing of the dialog stays on screen and the window has the keyboard
// again (the name box's completion list can outlive the dialog and keep the keys).
class OpenDialogShowing {
  public:
    OpenDialogShowing(QFileDialog& dialog, QWidget& window, const QStringList& files);
    ~OpenDialogShowing();
    OpenDialogShowing(const OpenDialogShowing&) = delete;
    OpenDialogShowing& operator=(const OpenDialogShowing&) = delete;

    // The dialog's own name box; none where the platform shows its native dialog.
    static QLineEdit* NameBox(const QFileDialog& dialog);
    // The file a name chosen in the dialog stands for: the name as typed when it exists, else the
    // same with ".csv" when that exists and the name has no suffix; the name itself otherwise.
    static QString ChosenFile(const QString& name);

  private:
    QFileDialog& dialog_;
    QWidget& window_;
};
