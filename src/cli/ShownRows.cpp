/*
 * Checks --where and --sort before any file is read, keeping the parsed condition and the sort
 * column. Apply then narrows the loaded table to the rows the condition holds for. Order lists the
 * shown rows either sorted or in line order.
 */
#include "ShownRows.h"

#include "AsciiCase.h"
#include "Verbs.h"

#include <algorithm>
#include <iostream>

namespace kiv::cli {

std::optional<int> ShownRowsRequest::Read(const std::optional<std::string>& where,
                                          const std::optional<std::string>& sort) {
    try {
        // A condition that does not parse is refused here, before loading.
        if (where) condition_.emplace(*where);
    } catch (const ConditionError& e) {
        std::cerr << e.what() << '\n';
        return ExitUsage;
    }
    if (!sort) return std::nullopt;
    // COLUMN or COLUMN:asc / COLUMN:desc
    const size_t colon = sort->rfind(':');
    const std::string name = sort->substr(0, colon);
    Sort asked{0, SortDirection::Ascending};
    if (colon != std::string::npos) {
        const std::string direction = sort->substr(colon + 1);
        if (EqualIgnoringAsciiCase(direction, "desc"))
            asked.direction = SortDirection::Descending;
        else if (!EqualIgnoringAsciiCase(direction, "asc")) {
            std::cerr << "Unbekannte Sortierrichtung '" << direction << "' (asc oder desc)\n";
            return ExitUsage;
        }
    }
    // Looks the name up among fields 0 to LastTextField, ignoring ASCII case.
    while (asked.column <= MeasurementTable::LastTextField &&
           !EqualIgnoringAsciiCase(MeasurementTable::FieldDefs[size_t(asked.column)].name, name))
        ++asked.column;
    if (asked.column > MeasurementTable::LastTextField) {
        std::cerr << "Unbekannte Spalte '" << name << "' zum Sortieren\n";
        return ExitUsage;
    }
    sort_ = asked;
    return std::nullopt;
}

void ShownRowsRequest::Apply(MeasurementTable& table) const {
    if (condition_) table.ShowOnly(condition_->MatchingRows(table));
}

std::vector<uint32_t> ShownRowsRequest::Order(const MeasurementTable& table) const {
    if (sort_) return SortedRows(table, sort_->column, sort_->direction);
    std::vector<uint32_t> rows(table.RecordCount());
    // RowNo counts from 1 and table rows from 0.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint32_t>(table.Record(i).RowNo() - 1);
    return rows;
}

} // namespace kiv::cli
