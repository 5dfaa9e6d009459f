#include "AnsiText.h"

#include "Windows1252.h"

QString AnsiToQString(std::string_view ansi) {
    // Latin-1 and Windows-1252 differ only in 0x80..0x9F; most values are plain ASCII.
    for (const char ch : ansi)
        if (static_cast<unsigned char>(ch) >= 0x80 && static_cast<unsigned char>(ch) < 0xA0)
            return QString::fromStdString(kiv::Windows1252ToUtf8(ansi));
    return QString::fromLatin1(ansi.data(), qsizetype(ansi.size()));
}
