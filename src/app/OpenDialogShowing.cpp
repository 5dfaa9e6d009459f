#include "OpenDialogShowing.h"

#include "NativeName.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

OpenDialogShowing::OpenDialogShowing(QFileDialog& dialog, QWidget& window, const QStringList& files)
    : dialog_(dialog), window_(window) {
    QString name;
    for (const QString& file : files) {
        if (NativeName::IsFile(file)) {
            const QFileInfo info(file);
            dialog_.setDirectory(info.absolutePath());
            // The dialog lists such a name with U+FFFD in place of its bytes: none to offer.
            if (NativeName::IsText(info.fileName())) name = info.fileName();
            break;
        }
    }
    QLineEdit* box = NameBox(dialog_);
    if (!box) return;
    // A name typed last time that opened nothing is no longer what the user is at.
    if (!name.isEmpty()) dialog_.selectFile(name);
    box->setText(name);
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
