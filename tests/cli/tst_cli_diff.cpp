// Runs the real kivviewer-cli diff: its lines against a reference written here from the rules
// alone (over what dump prints of both reports), on generated pairs of reports, and its exit codes.
#include "CliRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The 27 columns in the order dump prints them after ROWNO. Index c here matches
// DumpRow::values[c]. Reference walks this list, so its "~" lines come out in this order.
const QStringList Columns = {"TYPE", "FEATNAME", "X",    "Y",   "Z",       "i",       "j",
                             "k",    "ATTR1",    "VAR1", "VAR2", "i1",     "j1",      "k1",
                             "ORIENT", "TOLNAME", "LAYER", "THICK", "ZGS", "RAD",     "TXTNAME",
                             "MSTNAME", "FLANGERADIUS", "FLANGEHEIGHT", "i2", "j2",  "k2"};

// Returns the full path of the written file, ready to pass to the CLI.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Reports of a few thousand lines: points whose names repeat, elements with texts and empty
// values, text blocks, empty lines; and a second report made from the first with rows removed,
// added, swapped and values changed, rewritten (1.5000 as 1.50000) or made texts.
class ReportPair {
  public:
    // A fixed seed per data row gives the same pair of reports on every run.
    explicit ReportPair(uint64_t seed) : rng_(seed) {}

    // Writes 9 header lines, then whole blocks from Lines until at least `lines` lines exist. A
    // block can hold up to 3 lines, so the total can exceed the request by up to 2.
    std::vector<std::string> First(int lines) {
        std::vector<std::string> out;
        for (int n = 1; n <= 9; ++n)
            out.push_back(n == 2 ? "DATE,2026-12-" + std::to_string(10 + Pick(9)) : "SET,Header" + std::to_string(n));
        while (int(out.size()) < lines)
            for (std::string& line : Lines(lines))
                out.push_back(std::move(line));
        return out;
    }

    // Rows are chosen by r in 0..99. At 0–2 the row is dropped. At 3–5 a new block is inserted and
    // the row is then swapped with the next one, because the swap test (r < 8) also catches those
    // values. At 6–7 the row is only swapped. At 8–19 one value is changed. At 20 and above the
    // row is copied as it is.
    std::vector<std::string> Second(const std::vector<std::string>& first, int lines) {
        std::vector<std::string> out(first.begin(), first.begin() + 9);
        // One pair in three gets another DATE, so the header comparison by line number is
        // exercised too.
        if (Pick(3) == 0) out[1] = "DATE,2026-12-31";
        for (size_t n = 9; n < first.size(); ++n) {
            const int r = Pick(100);
            if (r < 3) continue; // removed
            if (r < 6)           // added before it
                for (std::string& line : Lines(lines))
                    out.push_back(std::move(line));
            // On the last line a swap is impossible, so r 3–7 falls through. Since r < 20, that
            // line is then changed.
            if (r < 8 && n + 1 < first.size()) { // swapped with the next
                out.push_back(first[n + 1]);
                out.push_back(first[n]);
                ++n;
                continue;
            }
            out.push_back(r < 20 ? Changed(first[n]) : first[n]);
        }
        return out;
    }

  private:
    // Returns 0 .. n-1.
    int Pick(int n) { return int(rng_() % uint64_t(n)); }

    // Pick gives 0..1999999; shifted and divided, that spans -100.0000 to 99.9999 in steps of
    // 0.0001.
    std::string Number() {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", double(Pick(2000000) - 1000000) / 10000);
        return text;
    }

    // Names P0 .. P(lines/4) repeat: 4000 lines give 1001 names for roughly 2400 points. CIR/TOL
    // rows carry 0 to 24 values. The TXT block's following lines start with a comma. The MST row
    // adds a byte above 0x7F and a backslash.
    std::vector<std::string> Lines(int lines) {
        const int r = Pick(100);
        if (r < 60) return {"PT,P" + std::to_string(Pick(lines / 4 + 1)) + "," + Number() + "," + Number() + "," +
                            Number()};
        if (r < 80) {
            std::string line = (Pick(2) ? "CIR,C" : "TOL,C") + std::to_string(Pick(lines));
            for (int v = Pick(25); v > 0; --v)
                line += "," + std::string(Pick(4) == 0 ? "" : Pick(5) == 0 ? "ok" : Number());
            return {line};
        }
        if (r < 90) return {"TXT,Note" + std::to_string(Pick(20)) + ",,,,,,,,2", ",remark " + std::to_string(Pick(3)),
                            ",1.5"};
        if (r < 95) return {""};
        return {"MST,M\xE9" + std::to_string(Pick(10)) + ",a\\b," + Number()};
    }

    // One value changed: by a few ten-thousandths, written another way, or made a text.
    std::string Changed(const std::string& line) {
        // Splits at every comma and keeps empty fields. At the last field, comma - start with npos
        // takes the rest of the line.
        std::vector<std::string> values;
        for (size_t start = 0;;) {
            const size_t comma = line.find(',', start);
            values.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // With fewer than 3 fields there is no value after TYPE and FEATNAME to change, for
        // example an empty line or ",1.5".
        if (values.size() < 3) return line;
        std::string& value = values[2 + size_t(Pick(int(values.size()) - 2))];
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // A number only when strtod used up the whole text; "ok" and "" are not.
        const bool isNumber = !value.empty() && *end == '\0';
        // 0 adds a digit to a number (1.5000 → 1.50000, the same value). 1 adds a plus sign, which
        // requires number >= 0. 2 shifts a number by -0.0010..+0.0010, which may be no shift at
        // all. Every other case, including a negative number with 1, turns the value into text: ""
        // → "0", 1.5 → "x1.5".
        const int how = Pick(4);
        if (isNumber && how == 0)
            value += "0";
        else if (isNumber && how == 1 && number >= 0)
            value = "+" + value;
        else if (isNumber && how == 2) {
            char text[32];
            // For example 1.5000 with Pick(21) = 13 gives 1.5000 + 0.0003 = 1.5003.
            std::snprintf(text, sizeof text, "%.4f", number + double(Pick(21) - 10) / 10000);
            value = text;
        } else
            value = value.empty() ? "0" : "x" + value;
        std::string out;
        for (size_t v = 0; v < values.size(); ++v)
            out += (v ? "," : "") + values[v];
        return out;
    }

    std::mt19937_64 rng_;
};

// Every line, the last one included, ends in CRLF.
QByteArray Joined(const std::vector<std::string>& lines) {
    QByteArray out;
    for (const std::string& line : lines)
        out += QByteArray::fromStdString(line) + "\r\n";
    return out;
}

// A row as dump prints it: ROWNO, and the 27 values TYPE .. k2 (escaped alike on both sides).
struct DumpRow {
    // Kept as bytes, because it is compared as text and printed unchanged in the expected lines.
    QByteArray rowNo;
    QList<QByteArray> values; // [0] TYPE
};

// Runs the CLI's own dump, so both this reference and diff see the same parsed and escaped values.
// Each line splits at tabs. Field 0 is ROWNO, field 1 is left out, and the rest are the 27 column
// values.
std::vector<DumpRow> Dump(const QString& path, const QString& filter) {
    QStringList args{"dump", path};
    if (!filter.isEmpty()) args << "--filter" << filter;
    const CliResult r = RunCli(args);
    std::vector<DumpRow> rows;
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.isEmpty()) continue;
        const QList<QByteArray> fields = line.split('\t');
        rows.push_back({fields[0], fields.mid(2)});
    }
    return rows;
}

// The grid's number test as its documentation words it: blanks, a sign, digits with a point,
// an exponent, blanks; -9999999999 counts as no number.
std::optional<double> Number(const QByteArray& text) {
    // Matches " +1.5e3 ", "5." and ".5", but not "+", "ok" or "x1.5". "1e" matches because the
    // exponent digits may be empty, and strtod then reads it as 1.
    static const std::regex literal(R"( *[+-]?(\d+\.?\d*|\.\d*)([eE][+-]?\d*)? *)");
    const std::string s = text.toStdString();
    if (!std::regex_match(s, literal)) return std::nullopt;
    const double value = std::strtod(s.c_str(), nullptr);
    // This one value is treated like text, so it is equal only to the same bytes.
    return value == -9999999999.0 ? std::nullopt : std::optional<double>(value);
}

// Identical bytes are always the same, which covers equal texts and two empty values. Otherwise
// both values must be numbers within the tolerance: "1.5000" against "1.50000" passes even at
// tolerance 0, but "" against "0" does not.
bool Same(const QByteArray& a, const QByteArray& b, double tolerance) {
    if (a == b) return true;
    const auto x = Number(a), y = Number(b);
    // The generated numbers lie on a grid of 1e-4: any slack far below it reads the rule exactly.
    return x && y && std::abs(*x - *y) <= tolerance + 1e-9;
}

// Header rows (ROWNO below 10) pair by line number. Later rows pair by TYPE, FEATNAME and which
// occurrence of that name they are. The output lists unpaired A rows first, in A order. Then, in B
// order, it gives a "+" line or one "~" line per differing compared column.
QList<QByteArray> Reference(const std::vector<DumpRow>& a, const std::vector<DumpRow>& b, double tolerance,
                            const QStringList& compared) {
    using Key = std::tuple<QByteArray, QByteArray, int>;
    const auto keys = [](const std::vector<DumpRow>& rows) {
        std::map<Key, size_t> byKey;
        std::map<std::pair<QByteArray, QByteArray>, int> seen;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rowNo.toInt() >= 10) {
                const auto name = std::make_pair(rows[i].values[0], rows[i].values[1]);
                // A second "PT,P5" in a report gets the key (PT, P5, 1), so the n-th P5 of A pairs
                // with the n-th P5 of B. In exactLines, A's P2 at row 11 pairs with B's row 10,
                // and A's row 13 is left over as "-".
                byKey[{name.first, name.second, seen[name]++}] = i;
            }
        return byKey;
    };
    const auto byLine = [](const std::vector<DumpRow>& rows) {
        std::map<QByteArray, size_t> header;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rowNo.toInt() < 10) header[rows[i].rowNo] = i;
        return header;
    };
    const auto keysA = keys(a), keysB = keys(b);
    const auto headerA = byLine(a), headerB = byLine(b);
    std::map<size_t, size_t> partnerOfB; // b index -> a index
    std::vector<bool> paired(a.size());
    // A header line missing from B leaves A's row unpaired, and it is reported as removed.
    for (const auto& [line, i] : headerB)
        if (headerA.count(line)) partnerOfB[i] = headerA.at(line), paired[headerA.at(line)] = true;
    for (const auto& [key, i] : keysB)
        if (keysA.count(key)) partnerOfB[i] = keysA.at(key), paired[keysA.at(key)] = true;

    QList<QByteArray> lines;
    for (size_t i = 0; i < a.size(); ++i)
        if (!paired[i]) lines << "-\t" + a[i].rowNo + "\t\t" + a[i].values[0] + "\t" + a[i].values[1];
    for (size_t j = 0; j < b.size(); ++j) {
        if (!partnerOfB.count(j)) {
            lines << "+\t\t" + b[j].rowNo + "\t" + b[j].values[0] + "\t" + b[j].values[1];
            continue;
        }
        const DumpRow& rowA = a[partnerOfB[j]];
        // Only membership in `compared` counts, so the order given to --columns does not change
        // the output order.
        for (int c = 0; c < Columns.size(); ++c)
            if (compared.contains(Columns[c]) && !Same(rowA.values[c], b[j].values[c], tolerance))
                lines << "~\t" + rowA.rowNo + "\t" + b[j].rowNo + "\t" + Columns[c].toLatin1() + "\t" +
                             rowA.values[c] + "\t" + b[j].values[c];
    }
    return lines;
}

} // namespace

// Runs the built kivviewer-cli through RunCli and judges its stdout, stderr and exit code.
class TestCliDiff : public QObject {
    Q_OBJECT
  private slots:
    void agreesWithTheRules_data();
    void agreesWithTheRules();
    void exactLines();
    void exitCodesAndRefusals_data();
    void exitCodesAndRefusals();
    void outputThatCannotBeWrittenIsTrouble();
};

// Each row uses its own seed and so its own pair. "T*" filters by prefix, and the lowercase "x"
// shows that column names ignore case.
void TestCliDiff::agreesWithTheRules_data() {
    QTest::addColumn<int>("seed");
    QTest::addColumn<QString>("tolerance"); // empty: none given
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("columns"); // empty: none given
    QTest::newRow("defaults") << 1 << "" << "" << "";
    QTest::newRow("defaults, another pair") << 2 << "" << "" << "";
    QTest::newRow("tolerance on the values' grid") << 3 << "0.0005" << "" << "";
    QTest::newRow("tolerance as an exponent") << 4 << "1e-3" << "" << "";
    QTest::newRow("filter") << 5 << "" << "PT" << "";
    QTest::newRow("filter begins with") << 6 << "0.0003" << "T*" << "";
    QTest::newRow("columns") << 7 << "" << "" << "x,FEATNAME,k2,Y";
    QTest::newRow("all together") << 8 << "0.001" << "C*" << "X,Y,Z,i";
}

// Both 4000-line reports come from one seed: B is derived from A.
void TestCliDiff::agreesWithTheRules() {
    QFETCH(int, seed);
    QFETCH(QString, tolerance);
    QFETCH(QString, filter);
    QFETCH(QString, columns);
    QTemporaryDir dir;
    ReportPair pair{uint64_t(seed)};
    const auto first = pair.First(4000);
    const QString pathA = Write(dir, "a.csv", Joined(first)), pathB = Write(dir, "b.csv", Joined(pair.Second(first, 4000)));

    QStringList args{"diff", pathA, pathB};
    if (!tolerance.isEmpty()) args << "--tolerance" << tolerance;
    if (!filter.isEmpty()) args << "--filter" << filter;
    if (!columns.isEmpty()) args << "--columns" << columns;
    const CliResult r = RunCli(args);
    QCOMPARE(r.err, QByteArray());

    // Names are matched to Columns ignoring case, so "x" compares X.
    QStringList compared = Columns;
    if (!columns.isEmpty()) {
        compared.clear();
        for (const QString& name : columns.split(','))
            for (const QString& column : Columns)
                if (column.compare(name, Qt::CaseInsensitive) == 0) compared << column;
    }
    // With no tolerance given, 0 is used, so only equal numbers or identical bytes pass.
    const QList<QByteArray> expected =
        Reference(Dump(pathA, filter), Dump(pathB, filter), tolerance.isEmpty() ? 0 : tolerance.toDouble(), compared);
    // Guards against a pair too alike to test anything.
    QVERIFY(expected.size() > 20); // the pair differs in every way it can
    QList<QByteArray> lines = r.out.split('\n');
    // Output ends with a newline, so the split leaves one empty last piece.
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines, expected);
    // Differences were found, so the exit code is 1.
    QCOMPARE(r.exitCode, 1);
}

// A's P2 at rows 11 and 13 face one P2 in B, so row 13 is removed. DATE 1 → 2 is a header change.
// "3" vs "3.000" and "1.5" vs "1.50" count as equal, but 2 vs 2.0001 does not. In B, "C<tab>1"
// keeps its key while Y goes from x to é.
void TestCliDiff::exactLines() {
    QTemporaryDir dir;
    const QString a = Write(dir, "a.csv",
                            "SET,Geh\xE4use\r\nDATE,1\r\n\r\n\r\n\r\n\r\n\r\n\r\nEND\r\n"
                            "PT,P\\1,1.5,2\r\nPT,P2,3\r\nCIR,C\t1,4,x\r\nPT,P2,5\r\n");
    const QString b = Write(dir, "b.csv",
                            "SET,Geh\xE4use\r\nDATE,2\r\n\r\n\r\n\r\n\r\n\r\n\r\nEND\r\n"
                            "PT,P2,3.000\r\nPT,P\\1,1.50,2.0001\r\nPT,P3,1\r\nCIR,C\t1,4,\xE9\r\n");
    const CliResult r = RunCli({"diff", a, b});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.out, QByteArray("-\t13\t\tPT\tP2\n"
                               "~\t2\t2\tFEATNAME\t1\t2\n"
                               "~\t10\t11\tY\t2\t2.0001\n"
                               "+\t\t12\tPT\tP3\n"
                               "~\t12\t13\tY\tx\t\xC3\xA9\n"));
    QCOMPARE(r.exitCode, 1);
    // Only the CIR rows, and only X: the same.
    const CliResult only = RunCli({"diff", a, b, "--filter", "CIR", "--columns", "X"});
    // The CIR rows' X is 4 on both sides, so nothing is printed and the exit code is 0.
    QCOMPARE(only.out, QByteArray());
    QCOMPARE(only.exitCode, 0);
    const CliResult removed = RunCli({"diff", a, Write(dir, "c.csv", "SET,Geh\xE4use\r\n")});
    QCOMPARE(removed.out, QByteArray("-\t2\t\tDATE\t1\n-\t3\t\t\t\n-\t4\t\t\t\n-\t5\t\t\t\n-\t6\t\t\t\n"
                                     "-\t7\t\t\t\n-\t8\t\t\t\n-\t9\t\t" "END\t\n"
                                     "-\t10\t\tPT\tP\\\\1\n-\t11\t\tPT\tP2\n-\t12\t\tCIR\tC\\t1\n-\t13\t\tPT\tP2\n"));
}

// A and B differ only in one value, 1.0 against 1.25. Stdout is left empty except on exit 1.
void TestCliDiff::exitCodesAndRefusals_data() {
    QTest::addColumn<QStringList>("args"); // A and B stand for two different reports, S for A again
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message"); // the first line of stderr
    QTest::newRow("the same") << QStringList{"A", "S"} << 0 << QByteArray();
    // 0.25 lies within 0.5, so the reports count as the same.
    QTest::newRow("the same within the tolerance") << QStringList{"A", "B", "--tolerance", "0.5"} << 0 << QByteArray();
    QTest::newRow("different") << QStringList{"A", "B"} << 1 << QByteArray();
    QTest::newRow("different, options first") << QStringList{"--tolerance", "0.1", "A", "B"} << 1 << QByteArray();
    QTest::newRow("no such file") << QStringList{"A", "missing.csv"} << 2
                                  << QByteArray("kivviewer-cli: no such file: missing.csv");
    QTest::newRow("a folder") << QStringList{"A", "."} << 2 << QByteArray("kivviewer-cli: no such file: .");
    QTest::newRow("one file") << QStringList{"A"} << 2 << QByteArray("usage: kivviewer-cli diff FILE_A FILE_B "
                                                                       "[--tolerance T] [--filter TEXT] [--columns COL,COL...]");
    QTest::newRow("three files") << QStringList{"A", "B", "S"} << 2 << QByteArray("usage: kivviewer-cli diff FILE_A "
                                                                                  "FILE_B [--tolerance T] [--filter "
                                                                                  "TEXT] [--columns COL,COL...]");
    QTest::newRow("tolerance twice") << QStringList{"A", "B", "--tolerance", "1", "--tolerance", "2"} << 2
                                     << QByteArray("kivviewer-cli diff: --tolerance given twice");
    QTest::newRow("filter twice") << QStringList{"A", "B", "--filter", "PT", "--filter", "PT"} << 2
                                  << QByteArray("kivviewer-cli diff: --filter given twice");
    QTest::newRow("columns twice") << QStringList{"A", "B", "--columns", "X", "--columns", "Y"} << 2
                                   << QByteArray("kivviewer-cli diff: --columns given twice");
    QTest::newRow("negative tolerance") << QStringList{"A", "B", "--tolerance", "-0.1"} << 2
                                        << QByteArray("kivviewer-cli diff: --tolerance '-0.1': not a number of 0 or more");
    QTest::newRow("tolerance no number") << QStringList{"A", "B", "--tolerance", "abc"} << 2
                                         << QByteArray("kivviewer-cli diff: --tolerance 'abc': not a number of 0 or more");
    QTest::newRow("tolerance missing") << QStringList{"A", "B", "--tolerance"} << 2
                                       << QByteArray("usage: kivviewer-cli diff FILE_A FILE_B [--tolerance T] [--filter "
                                                     "TEXT] [--columns COL,COL...]");
    QTest::newRow("ROWNO") << QStringList{"A", "B", "--columns", "X,rowno"} << 2
                           << QByteArray("kivviewer-cli diff: ROWNO is never compared");
    QTest::newRow("unknown column") << QStringList{"A", "B", "--columns", "X,Q"} << 2
                                    << QByteArray("kivviewer-cli diff: no such column: Q");
    QTest::newRow("unknown option") << QStringList{"A", "B", "--where", "X > 1"} << 2
                                    << QByteArray("usage: kivviewer-cli diff FILE_A FILE_B [--tolerance T] [--filter "
                                                  "TEXT] [--columns COL,COL...]");
}

void TestCliDiff::exitCodesAndRefusals() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    const QByteArray header = "SET,H\nDATE,1\n\n\n\n\n\n\nEND\n";
    const QString a = Write(dir, "a.csv", header + "PT,P1,1.0\n"), b = Write(dir, "b.csv", header + "PT,P1,1.25\n");
    // S maps to A's path, so a file is compared with itself.
    for (QString& arg : args)
        arg = arg == "A" || arg == "S" ? a : arg == "B" ? b : arg;
    const CliResult r = RunCli(QStringList{"diff"} + args);
    QCOMPARE(r.exitCode, exitCode);
    // An empty expected message checks the first line of stderr, which must be empty when the run
    // succeeds.
    QCOMPARE(r.err.split('\n').first(), message);
    if (exitCode != 1) QCOMPARE(r.out, QByteArray());
}

// Writing to /dev/full fails with no space left. A and B differ, so diff has lines to write.
void TestCliDiff::outputThatCannotBeWrittenIsTrouble() {
    if (!QFile::exists("/dev/full")) QSKIP("no /dev/full here");
    QTemporaryDir dir;
    const QString a = Write(dir, "a.csv", "PT,P1,1\n"), b = Write(dir, "b.csv", "PT,P1,2\n");
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(KIV_BIN_DIR "/kivviewer-cli", {"diff", a, b});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardError(), QByteArray("kivviewer-cli diff: the output could not be written\n"));
}

// The CLI tests need no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestCliDiff)
#include "tst_cli_diff.moc"
