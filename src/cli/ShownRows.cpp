#include "ShownRows.h"

#include "Verbs.h"

#include <algorithm>
#include <iostream>

namespace kiv::cli {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

std::optional<int> ShownRowsRequest::Read(const std::optional<std::string>& where,
                                          const std::optional<std::string>& sort) {
    try {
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
        if (SameName(direction, "desc"))
            asked.direction = SortDirection::Descending;
        else if (!SameName(direction, "asc")) {
            std::cerr << "Unbekannte Sortierrichtung '" << direction << "' (asc oder desc)\n";
            return ExitUsage;
        }
    }
    while (asked.column <= MeasurementTable::LastTextField &&
           !SameName(MeasurementTable::FieldDefs[size_t(asked.column)].name, name))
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
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint32_t>(table.Record(i).RowNo() - 1);
    return rows;
}

} // namespace kiv::cli
