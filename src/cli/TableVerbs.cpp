// dump and stats: the table as the viewer holds it after its open command.
#include "CliLoad.h"
#include "ElementTypes.h"
#include "MeasurementTable.h"
#include "ShownRows.h"
#include "TextForm.h"
#include "Verbs.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* DumpUsage =
    "usage: kivviewer-cli dump [--filter TEXT] [--where CONDITION] [--sort COLUMN[:desc]] FILE\n";

} // namespace

int RunDump(const Args& args) {
    std::optional<std::string> filter, path, where, sort;
    for (size_t i = 0; i < args.size(); ++i) {
        // A second --filter falls through to the usage error, while a repeated --where or --sort
        // replaces the earlier value. The first word that does not start with '-', or '-' itself,
        // is the file; a second such word is a usage error.
        if (args[i] == "--filter" && i + 1 < args.size() && !filter)
            filter = args[++i];
        else if (args[i] == "--where" && i + 1 < args.size())
            where = args[++i];
        else if (args[i] == "--sort" && i + 1 < args.size())
            sort = args[++i];
        else if (!path && (args[i].empty() || args[i][0] != '-' || args[i] == "-"))
            path = args[i];
        else {
            std::cerr << DumpUsage;
            return ExitUsage;
        }
    }
    if (!path) {
        std::cerr << DumpUsage;
        return ExitUsage;
    }
    ShownRowsRequest shown;
    // Checked before loading, so a bad condition or sort column is refused without reading the
    // file.
    if (auto refused = shown.Read(where, sort)) return *refused;
    MeasurementTable table;
    if (filter) table.SetFilter(*filter);
    if (auto failed = LoadTable(table, *path)) return *failed;
    shown.Apply(table);

    std::string out;
    // Writes one line per row: the row number, the record type, then each text field from
    // TypeField to LastTextField, escaped, all separated by tabs.
    const auto write = [&](const RowView& row) {
        out += std::to_string(row.RowNo());
        out += '\t';
        out += std::to_string(row.RecordType());
        for (int field = MeasurementTable::TypeField; field <= MeasurementTable::LastTextField; ++field) {
            out += '\t';
            out += EscapeValue(row.Text(field));
        }
        out += '\n';
        // The buffer is written out once it passes 64 KiB, so memory stays bounded for large
        // reports.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    // Line order needs no list of the rows.
    if (shown.Sorted())
        for (const uint32_t row : shown.Order(table))
            write(table.Row(row));
    else
        for (size_t r = 0; r < table.RecordCount(); ++r)
            write(table.Record(r));
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed flush is reported as ExitReadFailed.
    return std::fflush(stdout) == 0 ? ExitOk : ExitReadFailed;
}

int RunStats(const Args& args) {
    std::optional<std::string> path, where;
    // Accepts exactly FILE, --where CONDITION FILE, or FILE --where CONDITION. Anything else
    // leaves path empty and prints the usage.
    if (args.size() == 1)
        path = args[0];
    else if (args.size() == 3 && args[0] == "--where")
        where = args[1], path = args[2];
    else if (args.size() == 3 && args[1] == "--where")
        where = args[2], path = args[0];
    if (!path) {
        std::cerr << "usage: kivviewer-cli stats [--where CONDITION] FILE\n";
        return ExitUsage;
    }
    ShownRowsRequest shown;
    if (auto refused = shown.Read(where, std::nullopt)) return *refused;
    MeasurementTable table;
    if (auto failed = LoadTable(table, *path)) return *failed;
    shown.Apply(table);
    // With a condition, the rows it shows; the table counts all of them while loading.
    std::array<size_t, 30> counts{};
    if (where)
        for (size_t r = 0; r < table.RecordCount(); ++r)
            if (const int32_t type = table.Record(r).RecordType(); type >= 0)
                ++counts[size_t(type)];
            else
                ++counts[29];
    else
        counts = table.RecordTypeCounts();
    // After Apply, RecordCount is the number of shown rows, so with --where it counts only the
    // matching rows.
    std::printf("rows\t%zu\n", table.RecordCount());
    // Prints one line per element name with its count, in type order.
    for (size_t type = 0; type < ElementNames.size(); ++type)
        std::printf("%.*s\t%zu\n", int(ElementNames[type].size()), ElementNames[type].data(), counts[type]);
    std::printf("-1\t%zu\n", counts[29]);
    return ExitOk;
}

} // namespace kiv::cli
