/*
 * Carries file names as QString and turns them back into the bytes the system opens. On Windows
 * both directions are plain UTF-8. Elsewhere Decode keeps each run of valid UTF-8 as text and
 * turns each byte that starts no valid sequence into one lone low surrogate. Encode reverses both,
 * so FsPath and IsFile reach the file by its own bytes.
 */
#include "NativeName.h"

#include "Utf8Path.h"

#include <system_error>

namespace {

constexpr char16_t EscapeBase = 0xDC00; // U+DC80..U+DCFF: the bytes 0x80..0xFF

// A lone low surrogate in the escape range; the second half of a pair is a character's.
bool IsEscapedByte(QStringView name, qsizetype at) {
    const char16_t unit = name[at].unicode();
    // A low surrogate right after a high one, as in the pair D800 DC80, is half of a real
    // character and stays text.
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF && (at == 0 || !name[at - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
[[maybe_unused]] qsizetype ValidSequence(QByteArrayView bytes, qsizetype at) { // Linux names only
    // A byte past the end reads as 0, which fails every follows check, so a cut-off sequence gives
    // 0.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0u; };
    const uint lead = byte(at);
    const auto follows = [&](qsizetype i, uint low = 0x80, uint high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return follows(at + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 needs a second byte from A0 up, which bars overlong forms; ED stops at 9F, which bars
        // encoded surrogates.
        const uint low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 needs at least 90, so there are no overlong forms; F4 stops at 8F, so nothing passes
        // U+10FFFF.
        const uint low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2) && follows(at + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

namespace NativeName {

QString Decode(QByteArrayView bytes) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(bytes);
#else
    QString name;
    name.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype run = at;
        while (run < bytes.size()) {
            const qsizetype length = ValidSequence(bytes, run);
            if (length == 0) break;
            run += length;
        }
        name += QString::fromUtf8(bytes.sliced(at, run - at));
        // The bytes 'a' FF 'b' give "a", U+DCFF, "b": the failing byte is escaped alone and the
        // scan resumes right after it.
        if (run < bytes.size()) name += QChar(char16_t(EscapeBase + uchar(bytes[run++])));
        at = run;
    }
    return name;
#endif
}

QByteArray Encode(const QString& name) {
#ifdef Q_OS_WIN
    return name.toUtf8();
#else
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype at = 0;
    while (at < name.size()) {
        qsizetype run = at;
        while (run < name.size() && !IsEscapedByte(name, run)) ++run;
        bytes += QStringView(name).sliced(at, run - at).toUtf8();
        // The escape minus EscapeBase is the original byte, 0x80..0xFF.
        if (run < name.size()) bytes += char(name[run++].unicode() - EscapeBase);
        at = run;
    }
    return bytes;
#endif
}

std::filesystem::path FsPath(const QString& name) {
#ifdef Q_OS_WIN
    return kiv::Utf8Path(Encode(name).toStdString());
#else
    return std::filesystem::path(Encode(name).toStdString());
#endif
}

bool IsText(const QString& name) {
    for (qsizetype at = 0; at < name.size(); ++at)
        if (IsEscapedByte(name, at)) return false;
    return true;
}

bool IsFile(const QString& name) {
    std::error_code error;
    return !name.isEmpty() && std::filesystem::is_regular_file(FsPath(name), error);
}

} // namespace NativeName
