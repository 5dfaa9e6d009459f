// diff: what changed between two reports, one line per row only in one of them and per changed
// cell, with diff(1)'s exit codes.
#include "CliLoad.h"
#include "ColumnList.h"
#include "NumberText.h"
#include "ReportComparison.h"
#include "TextForm.h"
#include "Verbs.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* DiffUsage =
    "usage: kivviewer-cli diff FILE_A FILE_B [--tolerance T] [--filter TEXT] [--columns COL,COL...]\n";

// diff(1)'s: nothing differs, something does, trouble.
enum DiffExit { DiffSame = 0, DiffDifferent = 1, DiffTrouble = 2 };

// The reason is printed only when one is given; the usage text always follows. It returns 2, as
// diff(1) does for trouble.
int UsageError(const std::string& why = {}) {
    if (!why.empty()) std::cerr << "kivviewer-cli diff: " << why << '\n';
    std::cerr << DiffUsage;
    return DiffTrouble;
}

// Rows are stored from 0 and printed from 1, so row 0 prints as "1".
std::string RowNo(uint32_t row) {
    return std::to_string(row + 1);
}

// The lines, written a block at a time.
class Output {
  public:
    Output& operator<<(std::string_view text) {
        text_ += text;
        return *this;
    }
    Output& operator<<(char c) {
        text_ += c;
        return *this;
    }
    // The buffer is written out only at a line's end, once it holds more than 64 KiB (1 << 16
    // bytes), so a flush never splits a line.
    void EndLine() {
        text_ += '\n';
        if (text_.size() > (1 << 16)) Flush();
    }
    // True only when fwrite took every byte. The buffer is emptied either way.
    bool Flush() {
        const bool written = std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size();
        text_.clear();
        return written;
    }

  private:
    std::string text_;
};

} // namespace

// Reads the options and two paths, loads both reports with the same filter and compares them. It
// writes '-' lines for rows only in A, '+' lines for rows only in B and one '~' line per changed
// field. It exits 0 when they are the same, 1 when they differ, and 2 on usage, load or write
// trouble.
int RunDiff(const Args& args) {
    std::optional<std::string> paths[2];
    std::string filter;
    ComparisonRules rules;
    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // A repeated long option is refused before its meaning is checked, so even an unknown
        // option given twice reports "given twice".
        if (arg.starts_with("--") && !given.First(arg)) return UsageError(arg + " given twice");
        // An option in last position has no value and falls through to the final else, which is a
        // plain usage error.
        if (arg == "--tolerance" && hasValue) {
            const std::string& text = args[++i];
            const std::optional<double> tolerance = NumberText(text);
            // !(x >= 0) also refuses NaN, which x < 0 would let through.
            if (!tolerance || !(*tolerance >= 0))
                return UsageError("--tolerance '" + text + "': not a number of 0 or more");
            rules.tolerance = *tolerance;
        } else if (arg == "--filter" && hasValue)
            filter = args[++i];
        else if (arg == "--columns" && hasValue) {
            std::string problem;
            const auto fields = ReadColumnList(args[++i], problem);
            if (!fields) return UsageError(problem);
            // The chosen fields replace the default set as a bitmask: bit n stands for field n.
            rules.fields = 0;
            for (const int field : *fields) {
                if (field == MeasurementTable::RowNoField) return UsageError("ROWNO is never compared");
                rules.fields |= uint32_t(1) << field;
            }
        } else if (!paths[1] && (arg.empty() || arg[0] != '-' || arg == "-"))
            paths[paths[0] ? 1 : 0] = arg;
        else
            return UsageError();
    }
    if (!paths[1]) return UsageError();

    MeasurementTable a, b;
    a.SetFilter(filter);
    b.SetFilter(filter);
    // A nonempty result from LoadTable means failure, and its code is replaced by 2. B is not
    // loaded once A has failed.
    if (LoadTable(a, *paths[0]) || LoadTable(b, *paths[1])) return DiffTrouble;
    const ReportComparison comparison(a, b, rules);

    Output out;
    std::array<std::string_view, MeasurementTable::LastTextField + 1> textsA, textsB;
    // Ends each '-' or '+' line with the row's TYPE and FEATNAME, escaped. It refills textsA,
    // which is safe because textsA is refilled again before the '~' lines use it.
    const auto key = [&](const RowView& row) {
        row.Texts(textsA, MeasurementTable::FeatNameField);
        out << EscapeValue(textsA[MeasurementTable::TypeField]) << '\t'
            << EscapeValue(textsA[MeasurementTable::FeatNameField]);
        out.EndLine();
    };
    // Rows only in A come first. Their B row-number column stays empty, hence the two tabs.
    for (const uint32_t row : comparison.OnlyInA()) {
        out << "-\t" << RowNo(row) << "\t\t";
        key(a.Row(row));
    }
    for (const auto& difference : comparison.Differences()) {
        // A difference with no A row is a row only in B. It gets a '+' line with an empty A
        // column.
        if (difference.rowA == ReportComparison::NoRow) {
            out << "+\t\t" << RowNo(difference.rowB) << '\t';
            key(b.Row(difference.rowB));
            continue;
        }
        a.Row(difference.rowA).Texts(textsA);
        b.Row(difference.rowB).Texts(textsB);
        // Only bits from TYPE through LastTextField are printed, one line each, in field order.
        for (int field = MeasurementTable::TypeField; field <= MeasurementTable::LastTextField; ++field)
            if (difference.changedFields >> field & 1) {
                out << "~\t" << RowNo(difference.rowA) << '\t' << RowNo(difference.rowB) << '\t'
                    << MeasurementTable::FieldDefs[size_t(field)].name << '\t' << EscapeValue(textsA[size_t(field)])
                    << '\t' << EscapeValue(textsB[size_t(field)]);
                out.EndLine();
            }
    }
    // Nothing is checked until everything has been written. A failed write makes the run exit 2
    // even when the reports differ.
    if (!out.Flush() || std::fflush(stdout) != 0) {
        std::cerr << "kivviewer-cli diff: the output could not be written\n";
        return DiffTrouble;
    }
    // Same() alone decides between 0 and 1.
    return comparison.Same() ? DiffSame : DiffDifferent;
}

} // namespace kiv::cli
