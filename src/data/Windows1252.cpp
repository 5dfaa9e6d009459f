/*
 * Converts between UTF-8 and Windows-1252 one character at a time. Bytes below 0x80 and from 0xA0
 * up map to the code point of the same value. Only 0x80..0x9F go through the HighControls table.
 * Decoding UTF-8 replaces each malformed sequence with U+FFFD, which then becomes AnsiSubstitute.
 */
#include "Windows1252.h"

#include <array>

namespace kiv {
namespace {

// Code points of the bytes 0x80..0x9F; the five bytes Windows-1252 leaves undefined map to the
// code point of the same value, as the platform's conversion does.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Emits at most three bytes. Every caller passes a Windows1252ToUnicode result, and that never
// exceeds 0xFFFF.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char UnicodeToWindows1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == cp) return static_cast<char>(0x80 + i);
    return AnsiSubstitute;
}

char32_t Windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char32_t(byte);
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    constexpr char32_t Replacement = 0xFFFD;
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos++);
    if (lead < 0x80) return lead;
    int trail;
    char32_t cp;
    // The narrowed first-continuation ranges reject overlong forms after E0 and F0, surrogates
    // after ED, and values above 0x10FFFF after F4. The leads C0, C1, F5..FF and lone continuation
    // bytes fail after consuming one byte.
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return Replacement;
    }
    for (int n = 0; n < trail; ++n) {
        // A missing or bad continuation byte is left unconsumed and starts the next decode. E2 82
        // 41 gives U+FFFD for two bytes, then 'A'.
        if (pos >= text.size()) return Replacement;
        const unsigned char b = byteAt(pos);
        if (b < lo || b > hi) return Replacement;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    return cp;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    // Each decoded character yields exactly one byte and consumes at least one.
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();)
        out += UnicodeToWindows1252(DecodeUtf8(utf8, pos));
    return out;
}

std::string Windows1252ToUtf8(std::string_view ansi) {
    std::string out;
    // High bytes grow to two or three bytes, so a quarter more is reserved.
    out.reserve(ansi.size() + ansi.size() / 4);
    for (char c : ansi)
        AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

} // namespace kiv

namespace kiv {

void AppendWindows1252AsUtf8(std::string& out, std::string_view ansi) {
    size_t ascii = 0;
    // The leading ASCII run is copied in one append, skipping per-byte conversion.
    while (ascii < ansi.size() && static_cast<unsigned char>(ansi[ascii]) < 0x80)
        ++ascii;
    out.append(ansi.data(), ascii);
    for (const char c : ansi.substr(ascii))
        AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
}

} // namespace kiv
