/*
 * Generates measurement files from a seeded 64-bit Mersenne Twister, so the same seed always
 * yields the same sequence of files. File builds its text as code points from random lines, then
 * Encode turns it into bytes in one of six ways. ManyLines instead gives long 8-bit files. Every
 * random choice goes through Pick, so the output depends on the order of calls: adding or
 * reordering a Pick changes every later file for a given seed.
 */
#pragma once

// Random measurement files: every encoding, line break, text block, NUL and malformed sequence the
// reader must survive, from a seed, so a failing file can be made again.
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace kivtest {

class RandomReport {
  public:
    explicit RandomReport(uint64_t seed) : rng_(seed) {}

    std::string File() {
        std::u32string text;
        // Pick(40) gives 0 to 39 lines, so empty files occur.
        const int lines = Pick(40);
        for (int n = 0; n < lines; ++n) {
            text += Line();
            static const char32_t* breaks[] = {U"\r\n", U"\r", U"\n", U"\n\r"};
            // Every line but the last gets a break, and the last one gets a break half the time.
            // Pick(1) is always 0, so four breaks in five are CR LF and the rest are any of the
            // four, including LF CR.
            if (n + 1 < lines || Pick(2)) text += breaks[Pick(Pick(5) ? 1 : 4)];
        }
        // One file in twelve gets a NUL at a random position, the end included.
        if (Pick(12) == 0) text.insert(text.begin() + Pick(int(text.size()) + 1), char32_t(0));
        return Encode(text);
    }

    // Many 8-bit lines, to span many groups of rows.
    std::string ManyLines(int count) {
        std::string out;
        for (int n = 0; n < count; ++n) {
            for (char32_t c : Line())
                out += c < 0x100 ? char(c) : '?';
            out += Pick(3) ? "\r\n" : "\n";
        }
        return out;
    }

  private:
    // Returns 0 to n-1. A non-positive n gives 0 without drawing, so it does not advance the
    // generator.
    int Pick(int n) { return n <= 0 ? 0 : int(rng_() % uint64_t(n)); }

    std::u32string Value() {
        static const char32_t* samples[] = {
            U"PT",     U"CIR-C",  U"TXT",    U"TXT-C",      U"TOL",    U"PT-C-C", U"-C",     U"12.5",
            U"$1F",    U"-3",     U"0x2",    U"2",          U"3",      U"x",      U" P1 ",   U"\t",
            U"\u00e4", U"\u20ac", U"\u4e00", U"\U0001F600", U"\u0081", U"a\\b",   U"\u0001", U"\u00a0"};
        std::u32string v;
        const int parts = Pick(4);
        for (int i = 0; i < parts; ++i)
            v += samples[Pick(int(std::size(samples)))];
        // Zero to three samples are joined. One value in thirty also gets 95 to 114 accented
        // letters, which run past the 100-byte cut the reference loader applies.
        if (Pick(30) == 0) v += std::u32string(95 + Pick(20), U'\u00e9');
        return v;
    }

    std::u32string Line() {
        std::u32string line;
        if (Pick(4) == 0) { // a text record with its count in the tenth value
            line = Pick(3) ? U"TXT" : U"TXT-C";
            for (int i = 0; i < 8; ++i)
                line += U",";
            // Eight commas after the keyword plus this one put Value() in the tenth field, which
            // is where the loaders read a text block's count.
            line += U",";
            line += Value();
            return line;
        }
        // Five lines in six have 0 to 7 values; the rest have up to 31, more than the 27 values
        // that are kept.
        const int values = Pick(Pick(6) ? 8 : 32);
        for (int i = 0; i < values; ++i) {
            if (i) line += U',';
            line += Value();
        }
        return line;
    }

    std::string Encode(const std::u32string& text) {
        std::string out;
        // Kinds 0 and 1 give 8-bit text, 2 gives UTF-8 with a mark, 3 UTF-8 without, 4 UTF-16
        // little-endian and 5 big-endian.
        const int kind = Pick(6);
        if (kind <= 1) { // 8-bit; characters outside the code page written as raw bytes
            for (char32_t c : text)
                out += c < 0x100 ? char(c) : char(Pick(256));
            return out;
        }
        if (kind <= 3) {
            out = kind == 2 ? "\xEF\xBB\xBF" : "";
            // Before one character in sixty a stray continuation byte is inserted, and the
            // character itself is still written correctly.
            for (char32_t c : text) {
                if (Pick(60) == 0) out += char(0x80 + Pick(128)); // malformed
                if (c < 0x80)
                    out += char(c);
                else if (c < 0x800) {
                    out += char(0xC0 | (c >> 6));
                    out += char(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    out += char(0xE0 | (c >> 12));
                    out += char(0x80 | ((c >> 6) & 0x3F));
                    out += char(0x80 | (c & 0x3F));
                } else {
                    out += char(0xF0 | (c >> 18));
                    out += char(0x80 | ((c >> 12) & 0x3F));
                    out += char(0x80 | ((c >> 6) & 0x3F));
                    out += char(0x80 | (c & 0x3F));
                }
            }
            return out;
        }
        const bool little = kind == 4;
        out = little ? "\xFF\xFE" : "\xFE\xFF";
        auto unit = [&](char32_t u) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out += little ? lo : hi;
            out += little ? hi : lo;
        };
        for (char32_t c : text) {
            if (c >= 0x10000) {
                // The high unit takes the top ten bits of c - 0x10000 and the low unit the bottom
                // ten. One pair in eight loses its low half.
                unit(0xD800 + ((c - 0x10000) >> 10));
                if (Pick(8)) unit(0xDC00 + ((c - 0x10000) & 0x3FF)); // sometimes a lone surrogate
            } else {
                unit(c);
            }
        }
        if (Pick(5) == 0) out += char(Pick(256)); // odd last byte
        return out;
    }

    // This is the only state and every Pick uses it, so one object's calls form a single
    // reproducible stream.
    std::mt19937_64 rng_;
};

} // namespace kivtest
