// paint: the drawing operations of one grid cell, decided without a window.
#include "CellPainter.h"
#include "CliLoad.h"
#include "MeasurementTable.h"
#include "PictureArgs.h"
#include "TextForm.h"
#include "Verbs.h"
#include "VisualStyleTable.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv::cli {
namespace {

constexpr const char* PaintUsage =
    "usage: kivviewer-cli paint FILE --row N --col C --rect L,T,R,B\n"
    "                     [--left-col F] [--client-width W] [--widths W0,W1,...,W27]\n"
    "                     [--char-width K] [--indicator] [--filter TEXT] [--frozen N]\n";

// Splits at every comma and needs each piece to be a whole int, with exactly count pieces.
// "1,2,,4" fails on the empty piece, and "1,2,3" fails when count is 4.
std::optional<std::vector<int>> ParseIntList(const std::string& text, size_t count) {
    std::vector<int> values;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const auto value = ParseInt(text.substr(start, comma == std::string::npos ? comma : comma - start));
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

// Always has a reason, which is printed before the usage.
int UsageError(const std::string& why) {
    std::cerr << "kivviewer-cli paint: " << why << '\n' << PaintUsage;
    return ExitUsage;
}

} // namespace

// Reads the cell's row, column and rect and the grid geometry, then loads the table. It measures
// text with a fixed width or with the grid font, paints one cell and prints each drawing operation
// as one line.
int RunPaint(const Args& args, const GridFont& gridFont) {
    std::optional<std::string> path, filter;
    std::optional<int> rowNo, column, leftCol, charWidth;
    int frozen = 0;
    std::optional<std::vector<int>> rect, widths;
    int clientWidth = 834;
    bool indicator = false;

    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.starts_with("--") && !given.First(arg)) return UsageError(arg + " given twice");
        // --indicator is the only option that takes no value.
        if (arg == "--indicator") {
            indicator = true;
            continue;
        }
        const bool takesValue = arg == "--row" || arg == "--col" || arg == "--rect" || arg == "--left-col" ||
                                arg == "--client-width" || arg == "--widths" || arg == "--char-width" ||
                                arg == "--filter" || arg == "--frozen";
        if (takesValue) {
            // A value option in last position is refused by name.
            if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
            const std::string& value = args[++i];
            std::optional<int> number;
            // Every value option except --rect, --widths and --filter must be a whole int. For
            // those three, number stays empty; the first two are parsed below and --filter is
            // taken as text.
            if (arg != "--rect" && arg != "--widths" && arg != "--filter" && !(number = ParseInt(value)))
                return UsageError(arg + " needs an integer, not '" + value + "'");
            if (arg == "--row")
                rowNo = number;
            else if (arg == "--col")
                column = number;
            else if (arg == "--left-col")
                leftCol = number;
            else if (arg == "--client-width")
                clientWidth = *number;
            else if (arg == "--char-width")
                charWidth = number;
            else if (arg == "--filter")
                filter = value;
            else if (arg == "--frozen" && *number < 0)
                return UsageError("--frozen must not be negative");
            else if (arg == "--frozen")
                frozen = *number;
            else if (arg == "--rect" && !(rect = ParseIntList(value, 4)))
                return UsageError("--rect needs L,T,R,B");
            else if (arg == "--widths" && !(widths = ParseIntList(value, DataColumnCount)))
                return UsageError("--widths needs 28 comma-separated widths");
            continue;
        }
        // The first word that is not an option, or "-", is FILE. Any later such word is
        // unexpected.
        if (!path && (arg.empty() || arg[0] != '-' || arg == "-")) {
            path = arg;
            continue;
        }
        return UsageError("unexpected argument '" + arg + "'");
    }
    if (!path || !rowNo || !column || !rect) return UsageError("FILE, --row, --col and --rect are required");
    // The column range is checked only after all the arguments are read.
    if (*column < 0 || *column >= DataColumnCount) return UsageError("--col must be a data column 0..27");
    if (charWidth && *charWidth < 0) return UsageError("--char-width must not be negative");
    // A real font is needed only without --char-width. A build that cannot make one either hands
    // the whole command over or asks for --char-width.
    if (!charWidth && !gridFont.make) {
        if (gridFont.handOver) return gridFont.handOver(args);
        return UsageError("this build cannot measure the grid font: give --char-width K");
    }

    MeasurementTable table;
    if (filter) table.SetFilter(*filter);
    if (auto failed = LoadTable(table, *path)) return *failed;
    // An empty table, filtered or not, is refused before --row is looked up.
    if (table.RecordCount() == 0) {
        std::cerr << "kivviewer-cli paint: the table shows no rows\n";
        return ExitUsage;
    }
    // The message adds "as filtered" when the table is filtered.
    if (!table.Locate(*rowNo)) {
        std::cerr << "kivviewer-cli paint: no row " << *rowNo << " in the table"
                  << (table.Filtered() ? " as filtered" : "") << '\n';
        return ExitUsage;
    }

    // --char-width takes precedence over the grid font. measurer is held until painting ends,
    // because context keeps only its raw pointer.
    const std::unique_ptr<TextMeasurer> measurer =
        charWidth ? std::make_unique<FixedWidthMeasurer>(*charWidth) : gridFont.make();

    PaintContext context;
    context.grid.indicator = indicator;
    // When --left-col is not given, leftCol defaults to 1 with the indicator and to 0 without it.
    context.grid.leftCol = leftCol.value_or(indicator ? 1 : 0);
    context.grid.clientWidth = clientWidth;
    context.grid.frozenColumns = frozen;
    // Given widths overwrite columnWidths from its start; otherwise its own values stay.
    if (widths) std::copy(widths->begin(), widths->end(), context.grid.columnWidths.begin());
    // The colours always come from the YornSlateGray style, and no option changes them.
    context.style = YornSlateGray().PaintColors();
    context.measurer = measurer.get();

    CellInput cell;
    // Locate moved the current record, and RecNo reads it back to fetch that row.
    cell.row = table.Record(table.RecNo());
    cell.rect = {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
    cell.column = *column;
    DrawOpList ops;
    PaintCell(context, cell, ops);

    // All lines are built first and written at once. Only fflush's result decides between ExitOk
    // and ExitReadFailed.
    std::string out;
    for (const DrawOp& op : ops)
        out += DrawOpLine(op) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitOk : ExitReadFailed;
}

} // namespace kiv::cli
