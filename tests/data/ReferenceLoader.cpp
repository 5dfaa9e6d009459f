/*
 * Reference loading decodes the whole byte string to code points according to its leading mark and
 * truncates it at the first NUL. It then cuts lines, splits each line at commas and classifies it,
 * and stores up to 27 values converted back to single bytes. A text-block counter is carried from
 * row to row: a TXT row's tenth value sets how many following rows are forced to type 16. Every
 * step works on the complete text, so nothing depends on where a file would be chunked.
 */
#include "ReferenceLoader.h"

#include <stdexcept>

namespace reference {
namespace {

using Text = std::u32string;

// The index in this table is the record type Classify returns, so the order matters: PT is 0, TXT
// is 16 and LTT is 28.
const char* const Keywords[29] = {"PT",  "BPT", "LN",  "CIR",  "SLT", "HEX", "ELL", "UDF", "PLN", "CYL",
                                  "SPH", "CON", "ANG", "DIST", "WIN", "SEC", "TXT", "VER", "OPR", "MST",
                                  "SET", "END", "TOL", "TG",   "RSY", "ALG", "RFT", "RPT", "LTT"};

Text Ascii(const char* s) {
    Text t;
    while (*s)
        t += char32_t(*s++);
    return t;
}

// Number of continuation bytes a lead byte announces, and the range its first one must be in.
bool Lead(unsigned char b, int& more, unsigned char& lo, unsigned char& hi) {
    // These are the defaults for continuation bytes. Four lead bytes narrow the first one's range
    // so that overlong forms, surrogates and values past U+10FFFF are rejected. C0, C1 and F5 to
    // FF return false.
    lo = 0x80;
    hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        more = 1;
    else if (b == 0xE0) {
        more = 2;
        lo = 0xA0;
    } else if (b >= 0xE1 && b <= 0xEC)
        more = 2;
    else if (b == 0xED) {
        more = 2;
        hi = 0x9F;
    } else if (b >= 0xEE && b <= 0xEF)
        more = 2;
    else if (b == 0xF0) {
        more = 3;
        lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3)
        more = 3;
    else if (b == 0xF4) {
        more = 3;
        hi = 0x8F;
    } else
        return false;
    return true;
}

Text DecodeUtf8(const std::string& s, size_t from) {
    Text out;
    size_t i = from;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        int more;
        unsigned char lo, hi;
        if (!Lead(b, more, lo, hi)) {
            out += 0xFFFD;
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte: 5, 4 or 3 bits for 1, 2 or 3 continuation
        // bytes.
        char32_t cp = b & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
        size_t j = i + 1;
        int got = 0;
        while (got < more && j < s.size()) {
            const auto c = static_cast<unsigned char>(s[j]);
            // A bad or missing continuation ends the sequence. The whole attempt becomes one
            // U+FFFD and decoding resumes at the offending byte, so a\xE2\x82b yields a, U+FFFD,
            // b.
            if (c < (got == 0 ? lo : 0x80) || c > (got == 0 ? hi : 0xBF)) break;
            cp = (cp << 6) | (c & 0x3F);
            ++j;
            ++got;
        }
        out += got == more ? cp : char32_t(0xFFFD);
        i = j;
    }
    return out;
}

Text DecodeUtf16(const std::string& s, bool little) {
    // A mark plus a single byte throws. For other odd sizes the loop below starts after the mark
    // and drops the last byte.
    if (s.size() == 3) throw std::runtime_error("no mapping");
    std::vector<char32_t> units;
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
        const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        units.push_back(little ? (a | (b << 8)) : ((a << 8) | b));
    }
    Text out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // Only a high unit followed directly by a low one is joined: D800 DC01 gives 0x10000 + 0 +
        // 1 = 0x10001. An unpaired surrogate is kept as its own code point.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            out += 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else {
            out += u;
        }
    }
    return out;
}

Text DecodeAnsi(const std::string& s) {
    static const char32_t High[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                      0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    Text out;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Only bytes 0x80 to 0x9F go through the table; every other byte becomes the code point of
        // the same value.
        out += b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char32_t(b);
    }
    return out;
}

std::string ToAnsi(const Text& t) {
    // All 256 bytes are decoded once. A code point's position in this text is the byte it came
    // from, so the lookup inverts DecodeAnsi and anything absent becomes '?'.
    static const Text all = DecodeAnsi(std::string([] {
        std::string bytes;
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
        return bytes;
    }()));
    std::string out;
    for (char32_t c : t) {
        const size_t at = all.find(c);
        out += at == Text::npos ? '?' : char(at);
    }
    return out;
}

Text Trim(const Text& t) {
    size_t a = 0, b = t.size();
    // Everything up to 0x20 counts as blank, so tabs and control characters are trimmed too.
    while (a < b && t[a] <= 0x20)
        ++a;
    while (b > a && t[b - 1] <= 0x20)
        --b;
    return t.substr(a, b - a);
}

std::vector<Text> Split(Text line) {
    std::vector<Text> values;
    // Each comma ends a value, empty ones included. What follows the last comma is kept only when
    // it is not blank, so "PT," gives one value and an empty line gives none.
    for (size_t at; (at = line.find(U',')) != Text::npos; line = line.substr(at + 1))
        values.push_back(Trim(line.substr(0, at)));
    if (!Trim(line).empty()) values.push_back(Trim(line));
    return values;
}

int Classify(Text text, int& pending) {
    // Inside a text block every row is type 16 whatever its first value, and the counter drops by
    // one. Zero or a negative value means no block.
    if (pending > 0) {
        --pending;
        return 16;
    }
    const size_t at = text.find(U"-C");
    // Only the first -C is looked at, and it is cut only when it ends the text. CIR-C becomes CIR,
    // PT-C-C is unchanged and matches nothing, and -C alone becomes empty.
    if (at != Text::npos && at == text.size() - 2) text.resize(at);
    for (int i = 0; i < 29; ++i)
        if (text == Ascii(Keywords[i])) return i;
    return -1;
}

// Optional sign, then decimal, or hex after $, x, X, 0x, 0X; 0 for anything else or out of range.
int Count(const Text& t) {
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == U'-' || t[i] == U'+')) neg = t[i++] == U'-';
    int base = 10;
    if (i < t.size() && (t[i] == U'$' || t[i] == U'x' || t[i] == U'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == U'0' && (t[i + 1] == U'x' || t[i + 1] == U'X')) {
        base = 16;
        i += 2;
    }
    if (i == t.size()) return 0;
    long long v = 0;
    for (; i < t.size(); ++i) {
        const Text digits = base == 10 ? U"0123456789" : U"0123456789abcdef";
        const char32_t c = (base == 16 && t[i] >= U'A' && t[i] <= U'F') ? t[i] + 32 : t[i];
        const size_t d = digits.find(c);
        if (d == Text::npos) return 0;
        v = v * base + static_cast<long long>(d);
        // Decimal allows -2147483648 but not +2147483648, and hex may reach 0xFFFFFFFF. For
        // example, -3 gives -3, $1F gives 31 and 12.5 gives 0 at the dot.
        if (v > (base == 16 ? 0xFFFFFFFFLL : neg ? 2147483648LL : 2147483647LL)) return 0;
    }
    return int(static_cast<unsigned>(neg ? -v : v));
}

} // namespace

std::vector<Row> Load(const std::string& bytes) {
    Text text;
    // Without a mark the bytes are read as single-byte text, even when they hold UTF-8 or UTF-16
    // content.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        text = DecodeUtf8(bytes, 3);
    else if (bytes.rfind("\xFF\xFE", 0) == 0)
        text = DecodeUtf16(bytes, true);
    else if (bytes.rfind("\xFE\xFF", 0) == 0)
        text = DecodeUtf16(bytes, false);
    else
        text = DecodeAnsi(bytes);
    // Everything from the first NUL on is dropped, including the lines after it.
    if (const size_t nul = text.find(char32_t(0)); nul != Text::npos) text.resize(nul);

    std::vector<Text> lines;
    Text current;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\r' || text[i] == U'\n') {
            lines.push_back(current);
            current.clear();
            // CR LF counts as one break. LF CR counts as two, which leaves an empty line between
            // them.
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        } else {
            current += text[i];
        }
    }
    // A final break adds no empty line, but text after the last break still becomes a line.
    if (!current.empty()) lines.push_back(current);

    std::vector<Row> rows;
    int pending = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<Text> values = Split(lines[n]);
        const Text first = values.empty() ? Text() : values[0];
        Row row;
        row.rowNo = int(n + 1);
        row.recordType = Classify(first, pending);
        for (size_t v = 0; v < values.size() && v < 27; ++v)
            row.values[v] = ToAnsi(values[v]).substr(0, 100);
        if (row.recordType == 16 && row.values[0].empty()) row.values[0] = "  ";
        // This runs after Classify even inside an open block, so a plain TXT row restarts the
        // count. TXT-C never sets it. A row with fewer than ten values, or a count that is zero,
        // negative or unparsable, leaves no block open.
        if (first == U"TXT") pending = values.size() >= 10 ? Count(values[9]) : 0;
        rows.push_back(row);
    }
    return rows;
}

} // namespace reference
