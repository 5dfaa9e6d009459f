// Writes a realistic measurement report: nine header lines, then mostly PT scanning points with
// CIR/PLN/CYL/SLT elements, TOL/TG lines, TXT blocks, OPR/MST lines, empty values and lines.
//   kiv-genreport LINES SEED ansi|utf8|utf16 OUT
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// A single engine, seeded from SEED in main, so the same LINES and SEED always write the same
// file.
std::mt19937_64 rng;

double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}
// A value in [0, n) by modulo; n must be positive.
int Pick(int n) {
    return static_cast<int>(rng() % static_cast<uint64_t>(n));
}

// Four decimals, e.g. 12.3 becomes "12.3000".
void Num(std::string& s, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    s += buf;
}

// Each value is preceded by its comma, so count values add count fields after the name.
void Coordinates(std::string& s, int count) {
    for (int i = 0; i < count; ++i) {
        s += ',';
        Num(s, Uniform(-500, 500));
    }
}

// pendingText holds the lines still owed to the last TXT block; while it is above zero, remark
// text is returned instead of a record, one remark starting with a comma and one empty.
std::string Line(long n, int& pendingText) {
    std::string s;
    if (pendingText > 0) {
        --pendingText;
        static const char* remarks[] = {"Remark on the datum, checked by operator", ",continued remark",
                                        "Clamping: fixture 3, Pallet B", "", "Temperature 20.1 C"};
        return remarks[Pick(5)];
    }
    // From the thresholds: 70 % scanning points, 8 % elements, 7 % TOL/TG, 2 % TXT, 3 % OPR/MST, 2
    // % empty lines, 0.5 % long SLT lines and 7.5 % short points.
    const int r = Pick(1000);
    if (r < 700) { // scanning point
        // Pick(20) is zero once in 20, so 1 point in 20 is "PT-C".
        s = Pick(20) ? "PT" : "PT-C";
        s += ",P" + std::to_string(n);
        Coordinates(s, 6);
        s += ",,,1";
    } else if (r < 780) {
        static const char* kinds[] = {"CIR", "PLN", "CYL", "SLT", "CIR-C"};
        s = kinds[Pick(5)];
        s += ",E" + std::to_string(n);
        Coordinates(s, 6 + Pick(4));
        // Between 0 and 11 extra fields, each a number two times in three and otherwise empty.
        const int extra = Pick(12);
        for (int i = 0; i < extra; ++i) {
            s += ',';
            if (Pick(3)) Num(s, Uniform(0, 50));
        }
    } else if (r < 850) {
        s = Pick(2) ? "TOL" : "TG";
        s += ",T" + std::to_string(n);
        Coordinates(s, 3);
        s += ",0.0500,-0.0500";
    } else if (r < 870) {
        // The count of 1 to 3 remark lines is written as the TXT line's tenth field, the same
        // place the header's TXT line holds its 0.
        pendingText = 1 + Pick(3);
        s = "TXT,Note" + std::to_string(n) + ",,,,,,,," + std::to_string(pendingText);
    } else if (r < 900) {
        s = Pick(2) ? "OPR,Operator,Shift A,Station 4" : "MST,M" + std::to_string(n) + ",Master part,1";
    } else if (r < 920) {
        s = "";
    } else if (r < 925) {
        s = "SLT,S" + std::to_string(n);
        Coordinates(s, 28); // surplus values beyond the 27th
    } else {
        s = "PT,P" + std::to_string(n);
        Coordinates(s, 3);
    }
    return s;
}

// ansi and utf8 are written byte for byte; utf16 follows each byte with a zero byte, which is
// UTF-16LE for the ASCII text written here. Every line ends in CRLF.
void Put(FILE* out, const std::string& line, const std::string& encoding) {
    if (encoding != "utf16") {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fwrite("\r\n", 1, 2, out);
        return;
    }
    std::string wide;
    for (char c : line + "\r\n") {
        wide += c;
        wide += '\0';
    }
    std::fwrite(wide.data(), 1, wide.size(), out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: kiv-genreport LINES SEED ansi|utf8|utf16 OUT\n");
        return 2;
    }
    const long lines = std::atol(argv[1]);
    rng.seed(std::strtoull(argv[2], nullptr, 10));
    const std::string encoding = argv[3];
    FILE* out = std::fopen(argv[4], "wb");
    if (!out) return 1;
    // The UTF-8 and UTF-16LE byte order marks come before any line.
    if (encoding == "utf8")
        std::fwrite("\xEF\xBB\xBF", 1, 3, out);
    else if (encoding == "utf16")
        std::fwrite("\xFF\xFE", 1, 2, out);
    static const char* header[] = {"VER,Report,3.0",  "OPR,Inspector",       "SET,Workpiece 4711",
                                   "MST,Master,Body", "TXT,Header,,,,,,,,0", "SET,Program,Housing",
                                   "OPR,Shift B",     "SET,Date,2026-12-15", "END,Header"};
    // LINES counts the header too: with LINES below 9 only that many header lines are written.
    for (long n = 1; n <= lines && n <= 9; ++n)
        Put(out, header[n - 1], encoding);
    int pendingText = 0;
    // Body lines are numbered from 10; remark lines also use up a number, so names such as P123
    // follow the line number.
    for (long n = 10; n <= lines; ++n)
        Put(out, Line(n, pendingText), encoding);
    // fclose's result decides the exit code, so a write that fails when the file is flushed still
    // gives 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
