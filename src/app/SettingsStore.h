#pragma once

#include <QSettings>
#include <QString>
#include <stdexcept>

// A failure to read or write the settings store, with the platform's German message.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;

    // "Ungültiger Datentyp für '%s'": the value is of a kind the read cannot take.
    static SettingsError InvalidType(const QString& ident);
    // "Fehler beim Holen der Daten für '%s'": an integer value holds more than four bytes.
    static SettingsError GetDataFailed(const QString& ident);
    // "Erzeugung von Schlüssel %s misslungen": a section could not be created.
    static SettingsError CreateKeyFailed(const QString& section);
    // "Fehler beim Setzen der Daten für '%s'": a value could not be written.
    static SettingsError SetDataFailed(const QString& ident);
};

// The per-user settings store, as sections holding named values: QSettings in the native format,
// organisation "Yorn", application "KivViewer" (the key Software\Yorn\KivViewer under the current
// user on Windows, ~/.config/Yorn/KivViewer.conf on Linux). One object is made for one load or one
// save; Close() writes what was set, all at once.
//
// Kinds of value: text, and integers of at most 32 bits (on Windows DWORD values; in the Linux file
// plain values are text, and an integer only appears through "@Variant(...)"). Anything else, for
// example a list (an unquoted value with a comma), "@ByteArray(...)" or "@Rect(...)",
// is of an unexpected kind for both reads.
class SettingsStore {
  public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // False when the store exists but cannot be read: every read then gives its default.
    bool IsReadable() const;
    bool ValueExists(const QString& section, const QString& ident) const;

    // A missing value gives def. An integer is taken as it is, a text by the platform's StrToIntDef
    // (a text that does not convert gives def). Throws SettingsError for any other kind.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // A missing value gives def. Throws SettingsError for a value that is not text.
    QString ReadString(const QString& section, const QString& ident, const QString& def) const;

    // Writes an integer, as text where the value already exists as text.
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteString(const QString& section, const QString& ident, const QString& value);

    // Writes everything set since the store was opened; throws SettingsError when that fails. The
    // file is replaced as a whole (QSettings' atomic sync), so a failed or interrupted write leaves
    // the previous store intact, and values this object did not set keep what is on disk, even when
    // another process wrote them since.
    void Close();

  private:
    QVariant Value(const QString& section, const QString& ident) const;

    QSettings settings_;
    QString firstSection_; // where a failed write is reported
};
