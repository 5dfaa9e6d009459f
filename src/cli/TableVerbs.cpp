// dump and stats: the table as the viewer holds it after its open command.
#include "CliLoad.h"
#include "ElementTypes.h"
#include "MeasurementTable.h"
#include "TextForm.h"
#include "Verbs.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {

int RunDump(const Args& args) {
    std::optional<std::string> filter, path;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filter" && i + 1 < args.size() && !filter)
            filter = args[++i];
        else if (!path && (args[i].empty() || args[i][0] != '-' || args[i] == "-"))
            path = args[i];
        else {
            std::cerr << "usage: kivviewer-cli dump [--filter TEXT] FILE\n";
            return ExitUsage;
        }
    }
    if (!path) {
        std::cerr << "usage: kivviewer-cli dump [--filter TEXT] FILE\n";
        return ExitUsage;
    }
    MeasurementTable table;
    if (filter) table.SetFilter(*filter);
    if (auto failed = LoadTable(table, *path)) return *failed;

    std::string out;
    for (size_t r = 0; r < table.RecordCount(); ++r) {
        const RowView row = table.Record(r);
        out += std::to_string(row.RowNo());
        out += '\t';
        out += std::to_string(row.RecordType());
        for (int field = MeasurementTable::TypeField; field <= MeasurementTable::LastTextField; ++field) {
            out += '\t';
            out += EscapeValue(row.Text(field));
        }
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitOk : ExitReadFailed;
}

int RunStats(const Args& args) {
    if (args.size() != 1) {
        std::cerr << "usage: kivviewer-cli stats FILE\n";
        return ExitUsage;
    }
    MeasurementTable table;
    if (auto failed = LoadTable(table, args[0])) return *failed;
    const auto counts = table.RecordTypeCounts();
    std::printf("rows\t%zu\n", table.TotalRowCount());
    for (size_t type = 0; type < ElementNames.size(); ++type)
        std::printf("%.*s\t%zu\n", int(ElementNames[type].size()), ElementNames[type].data(), counts[type]);
    std::printf("-1\t%zu\n", counts[29]);
    return ExitOk;
}

} // namespace kiv::cli
