// Writes measurement files that exercise the reader to a folder, for comparing builds of
// kivviewer-cli on different systems: the encodings and line breaks the reader tests feed the
// loader, bytes a C runtime's text mode would change (Ctrl-Z, CR LF), and the random files of the
// differential test (same seed, so file N here is file N there).
// Usage: kiv-write-cases FOLDER RANDOM_COUNT
#include "RandomReport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

using namespace std::string_view_literals;

struct Case {
    const char* name;
    std::string_view bytes;
};

constexpr Case Cases[] = {
    {"empty", ""sv},
    {"utf8-mark-only", "\xEF\xBB\xBF"sv},
    {"utf16-mark-only", "\xFF\xFE"sv},
    {"crlf", "PT,P1,1.5\r\nCIR,C1,2\r\n"sv},
    {"lone-cr", "PT,P1,1.5\rCIR,C1,2\r"sv},
    {"lone-lf", "PT,P1,1.5\nCIR,C1,2\n"sv},
    {"no-final-break", "PT,P1\nCIR,C1"sv},
    {"lf-cr", "PT\n\rCIR"sv},
    {"empty-lines", "\n\n\r\n\r"sv},
    {"nul-ends-text", "PT,P1\nCIR,C\0X\nPLN"sv},
    {"nul-first", "\0PT"sv},
    {"ctrl-z-inside", "PT,P1\x1A,2\r\nCIR,C1\r\n\x1A\r\nPLN,E1\r\n"sv},
    {"ctrl-z-last", "PT,P1\r\n\x1A"sv},
    {"utf8-bytes-without-mark", "PT,\xC3\xA4\r\n"sv},
    {"utf8-umlaut-euro", "\xEF\xBB\xBFPT,\xC3\xA4,\xE2\x82\xAC\r\n"sv},
    {"utf8-outside-code-page", "\xEF\xBB\xBFTXT,x\xE4\xB8\x80y,\xF0\x9F\x98\x80\r\n"sv},
    {"utf8-malformed", "\xEF\xBB\xBFPT,a\xFF"
                       "b,a\xE2\x82"
                       "b,\xC0\xAF,a\xE2\nb"sv},
    {"utf16le", "\xFF\xFEP\0T\0,\0P\0\x31\0\r\0\n\0C\0I\0R\0"sv},
    {"utf16be", "\xFE\xFF\0P\0T\0,\0P\0\x31\0\n\0C\0I\0R"sv},
    {"utf16-odd-last-byte", "\xFF\xFE"
                            "A\0B\0C"sv},
    {"utf16-nul", "\xFF\xFE"
                  "A\0\0\0B\0"sv},
    {"utf16-surrogates", "\xFF\xFE"
                         "a\0\x3D\xD8\x00\xDE"
                         "b\0,\0\x00\xD8"
                         "c\0"sv},
    {"utf16-without-mark", "P\0T\0"sv},
    {"utf16-single-byte", "\xFF\xFE"
                          "A"sv},
    {"cp1252-high-bytes", "TXT,\x80\xE4\x81,\xA0x\x9D\r\n"sv},
    {"text-block", "TXT,,,,,,,,,2\r\nPT,line one\r\nCIR,line two\r\nPT,P1\r\n"sv},
    {"controls-and-escapes", "PT,a\\b,\x01x\x1F,\tP1\t, y \r\n"sv},
};

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kiv-write-cases: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiv-write-cases FOLDER RANDOM_COUNT\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const Case& c : Cases)
        Write(folder + "/case-" + c.name + ".csv", c.bytes);
    kivtest::RandomReport random(20261215);
    const int count = std::atoi(argv[2]);
    for (int n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/random-%04d.csv", n);
        Write(folder + name, random.File());
    }
    return 0;
}
