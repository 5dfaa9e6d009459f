/*
 * Escapes each byte on its own, then converts the escaped Windows-1252 text to UTF-8 in one pass.
 */
#include "CliOutput.h"

#include "Windows1252.h"

namespace kiv::cli {

std::string EscapeValue(std::string_view ansi) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string plain;
    plain.reserve(ansi.size());
    for (char c : ansi) {
        const auto byte = static_cast<unsigned char>(c);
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

} // namespace kiv::cli
