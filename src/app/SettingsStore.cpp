/*
 * Maps each section and ident to a QSettings key and reads the value by its stored kind. Text and
 * integers of at most 32 bits become an int, text is returned only as text, and anything else
 * throws SettingsError. Writes keep an existing text value as text and collect in QSettings until
 * Close syncs them. Close reports a failed sync under the first section written.
 */
#include "SettingsStore.h"

#include "SplitLine.h"

namespace {

// The pattern is taken as UTF-8 so that its umlauts survive, and %1 is replaced by the name.
std::string Message(const char* pattern, const QString& name) {
    return QString::fromUtf8(pattern).arg(name).toStdString();
}

// Key("Grid", "Zoom") gives "Grid/Zoom"; QSettings treats the slash as a group separator, so each
// section is a group.
QString Key(const QString& section, const QString& ident) {
    return section + QLatin1Char('/') + ident;
}

bool IsText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

} // namespace

SettingsError SettingsError::InvalidType(const QString& ident) {
    return SettingsError(Message("Ungültiger Datentyp für '%1'", ident));
}
SettingsError SettingsError::GetDataFailed(const QString& ident) {
    return SettingsError(Message("Fehler beim Holen der Daten für '%1'", ident));
}
SettingsError SettingsError::CreateKeyFailed(const QString& section) {
    return SettingsError(Message("Erzeugung von Schlüssel %1 misslungen", section));
}
SettingsError SettingsError::SetDataFailed(const QString& ident) {
    return SettingsError(Message("Fehler beim Setzen der Daten für '%1'", ident));
}

SettingsStore::SettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Yorn"),
                QStringLiteral("KivViewer")) {
    // A crash or a full disk in the middle of a save must never leave a half-written store.
    settings_.setAtomicSyncRequired(true);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::IsReadable() const {
    return settings_.status() == QSettings::NoError;
}

bool SettingsStore::ValueExists(const QString& section, const QString& ident) const {
    return Value(section, ident).isValid();
}

QVariant SettingsStore::Value(const QString& section, const QString& ident) const {
    // An unreadable store gives an invalid QVariant, which each read then handles as a missing
    // value.
    if (!IsReadable()) return {};
    return settings_.value(Key(section, ident));
}

int SettingsStore::ReadInteger(const QString& section, const QString& ident, int def) const {
    const QVariant value = Value(section, ident);
    // The stored kind chooses the conversion; a missing value has UnknownType and takes the first
    // case.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return def;
    case QMetaType::QString:
        // Text such as "42" gives 42; text that StrToIntDef cannot convert gives def.
        return kiv::StrToIntDef(value.toString().toStdString(), def);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toInt();
    case QMetaType::UInt:
        // The unsigned bits wrap into int: 4294967295 gives -1.
        return int(value.toUInt()); // a DWORD holding the bits of a negative number
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // 64-bit kinds are refused even when the value would fit in an int.
        throw SettingsError::GetDataFailed(ident);
    default:
        throw SettingsError::InvalidType(ident);
    }
}

QString SettingsStore::ReadString(const QString& section, const QString& ident, const QString& def) const {
    const QVariant value = Value(section, ident);
    if (!value.isValid()) return def;
    if (!IsText(value)) throw SettingsError::InvalidType(ident);
    return value.toString();
}

void SettingsStore::WriteInteger(const QString& section, const QString& ident, int value) {
    // Only the first section written is kept, for Close's error message.
    if (firstSection_.isEmpty()) firstSection_ = section;
    const QString key = Key(section, ident);
    // Keeps the stored kind: an existing text "7" becomes the text "8", not an integer.
    if (IsText(settings_.value(key)))
        settings_.setValue(key, QString::number(value));
    else
        settings_.setValue(key, value);
}

void SettingsStore::WriteString(const QString& section, const QString& ident, const QString& value) {
    if (firstSection_.isEmpty()) firstSection_ = section;
    settings_.setValue(Key(section, ident), value);
}

void SettingsStore::Close() {
    settings_.sync();
    // The file is written as a whole, so a failure is the failure of the first section written.
    if (settings_.status() == QSettings::AccessError && !firstSection_.isEmpty())
        throw SettingsError::CreateKeyFailed(firstSection_);
}
