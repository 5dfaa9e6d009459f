#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <filesystem>

// File names as the viewer carries them: QString everywhere, made from and turned back into the
// bytes the system names a file by. On Linux a name is bytes that need not be UTF-8, and Qt's own
// conversion (QFile::decodeName) turns such bytes into U+FFFD for good. Here each byte that is no
// part of valid UTF-8 travels as the lone surrogate U+DC00 + byte, so the name opens, shows (as a
// replacement glyph) and goes back to the very same bytes. On Windows names are UTF-16 and the
// data layer takes UTF-8.
namespace NativeName {

QString Decode(QByteArrayView bytes);
// The bytes to open: what Decode was given, for any name Decode made.
QByteArray Encode(const QString& name);
std::filesystem::path FsPath(const QString& name);
// False for a name holding bytes that are no text: Qt's own file classes (the file dialog, the
// file system watcher, the settings store) cannot name that file.
bool IsText(const QString& name);
// A regular file, or a link to one, by the name's own bytes.
bool IsFile(const QString& name);

} // namespace NativeName
