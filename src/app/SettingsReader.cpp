/*
 * Wraps the store's reads so that a SettingsError never leaves them: the read gives its default
 * and records a short English entry in ignored_. Note and ShowNote turn such entries into a
 * status-bar text, shown in a label of its own that deletes itself after NoteMs.
 */
#include "SettingsReader.h"

#include "SettingsStore.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

bool SettingsReader::ValueExists(const QString& section, const QString& ident) const {
    return store_.ValueExists(section, ident);
}

int SettingsReader::ReadInteger(const QString& section, const QString& ident, int def) {
    try {
        return store_.ReadInteger(section, ident, def);
    } catch (const SettingsError&) {
        // The entry names the key, for example "Grid/Zoom: not a number"; the exception's German
        // message is dropped.
        ignored_ << QStringLiteral("%1/%2: not a number").arg(section, ident);
        return def;
    }
}

QString SettingsReader::ReadString(const QString& section, const QString& ident, const QString& def) {
    try {
        return store_.ReadString(section, ident, def);
    } catch (const SettingsError&) {
        ignored_ << QStringLiteral("%1/%2: not text").arg(section, ident);
        return def;
    }
}

QString SettingsReader::Note(const QStringList& ignored) {
    if (ignored.isEmpty()) return {};
    // Two entries "A" and "B" give "Ignored settings A; B"; one gives "Ignored setting A".
    return (ignored.size() == 1 ? QStringLiteral("Ignored setting ") : QStringLiteral("Ignored settings ")) +
           ignored.join(QStringLiteral("; "));
}

void SettingsReader::ShowNote(QStatusBar& bar, const QStringList& ignored) {
    if (ignored.isEmpty()) return;
    const QString name = QStringLiteral("IgnoredSettings");
    // Reusing the label found by its object name makes a second note replace the first, rather
    // than add a second label.
    auto* label = bar.findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(&bar);
        label->setObjectName(name);
        bar.insertPermanentWidget(0, label);
    }
    label->setText(Note(ignored));
    // Every call starts its own timer on the label, so whichever timer fires first removes the
    // note, including one set by a later call.
    QTimer::singleShot(NoteMs, label, &QObject::deleteLater);
}
