#include "OpenDialogShowing.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

OpenDialogShowing::OpenDialogShowing(QFileDialog& dialog, QWidget& window, const QStringList& recentFiles)
    : dialog_(dialog), window_(window) {
    for (const QString& file : recentFiles) {
        const QFileInfo info(file);
        if (info.isFile()) {
            dialog_.setDirectory(info.absolutePath());
            break;
        }
    }
    QLineEdit* box = NameBox(dialog_);
    if (!box) return;
    // A path typed last time names its folder too; in the folder now shown only its name counts.
    const QString lastName = QFileInfo(box->text()).fileName();
    if (lastName.isEmpty()) return;
    dialog_.selectFile(lastName);
    box->setText(lastName);
    box->selectAll();
}

OpenDialogShowing::~OpenDialogShowing() {
    if (QLineEdit* box = NameBox(dialog_))
        if (QCompleter* completer = box->completer()) completer->popup()->hide();
    window_.activateWindow();
}

QLineEdit* OpenDialogShowing::NameBox(const QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QString OpenDialogShowing::ChosenFile(const QString& name) {
    const QFileInfo typed(name);
    if (typed.exists() || !typed.suffix().isEmpty()) return name;
    const QString withSuffix = name + QStringLiteral(".csv");
    return QFileInfo::exists(withSuffix) ? withSuffix : name;
}
