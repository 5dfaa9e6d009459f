#pragma once

#include <QString>
#include <QStringList>

class QStatusBar;
class SettingsStore;

// Reads the settings store for the window, which must start and work whatever the store holds: a
// value of a kind its read cannot take is ignored (the default applies) and noted, never raised.
// The notes are English, for the status bar ("Grid/Zoom: not a number").
class SettingsReader {
  public:
    explicit SettingsReader(const SettingsStore& store) : store_(store) {}

    bool ValueExists(const QString& section, const QString& ident) const;
    int ReadInteger(const QString& section, const QString& ident, int def);
    QString ReadString(const QString& section, const QString& ident, const QString& def);

    // What was ignored so far, one entry per value, in the order read.
    const QStringList& Ignored() const { return ignored_; }
    // The status bar's note for a list of ignored values; empty for none.
    static QString Note(const QStringList& ignored);
    // Shows the note for a while in a label of its own at the status bar's right (object name
    // "IgnoredSettings"), which neither a load's notes nor status tips replace; nothing for none.
    static void ShowNote(QStatusBar& bar, const QStringList& ignored);
    static constexpr int NoteMs = 15000;

  private:
    const SettingsStore& store_;
    QStringList ignored_;
};
