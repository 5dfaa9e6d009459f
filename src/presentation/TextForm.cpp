/*
 * Turns stored values and drawing operations into the text lines the command-line tool prints.
 * EscapeValue escapes control bytes first and converts to UTF-8 last. DrawOpLine builds one line
 * per operation and passes a text operation's value through EscapeValue.
 */
#include "TextForm.h"

#include "Windows1252.h"

namespace kiv {

std::string EscapeValue(std::string_view ansi) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string plain;
    plain.reserve(ansi.size());
    for (char c : ansi) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslash is doubled before any other escape, so a printed "\t" always means a TAB byte
        // and never a stored backslash followed by t.
        if (c == '\\') {
            plain += "\\\\";
        } else if (c == '\t') {
            plain += "\\t";
        } else if (byte < 0x20) {
            plain += "\\x";
            plain += Hex[byte >> 4];
            plain += Hex[byte & 0xF];
        } else {
            plain += c;
        }
    }
    return Windows1252ToUtf8(plain);
}

std::string DrawOpLine(const DrawOp& op) {
    switch (op.kind) {
    case DrawOpKind::Fill:
        return "fill " + std::to_string(op.rect.Left) + ' ' + std::to_string(op.rect.Top) + ' ' +
               std::to_string(op.rect.Right) + ' ' + std::to_string(op.rect.Bottom) + ' ' +
               HexColor(op.color);
    case DrawOpKind::Text:
        return "text " + std::to_string(op.x) + ' ' + std::to_string(op.y) + ' ' + HexColor(op.color) + ' ' +
               EscapeValue(op.text);
    case DrawOpKind::Default:
        return "default";
    }
    // Reached only for a kind outside the three cases above, and then gives an empty line.
    return {};
}

} // namespace kiv
