/*
 * Splits the list at commas and matches each piece, ignoring ASCII case, against the titles of the
 * fields before the record-type field. Each match sets a flag, so a title named twice counts once.
 * The result is read off the flags, so it comes out in grid order, not list order.
 */
#include "ColumnList.h"

#include "AsciiCase.h"
#include "MeasurementTable.h"

#include <algorithm>
#include <string_view>

namespace kiv::cli {
std::optional<std::vector<int>> ReadColumnList(const std::string& list, std::string& problem) {
    std::vector<bool> chosen(MeasurementTable::RecordTypeField, false);
    // Because the test is start <= size, a trailing comma yields one last empty piece: "X," is
    // refused as column 2 empty, and "" as column 1 empty. position counts pieces from 1.
    for (size_t start = 0, position = 1; start <= list.size(); ++position) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view name = std::string_view(list).substr(start, comma - start);
        if (name.empty()) {
            problem = "--columns '" + list + "': column " + std::to_string(position) + " is empty";
            return std::nullopt;
        }
        int field = 0;
        while (field < MeasurementTable::RecordTypeField &&
               !EqualIgnoringAsciiCase(MeasurementTable::FieldDefs[size_t(field)].name, name))
            ++field;
        if (field == MeasurementTable::RecordTypeField) {
            problem = "no such column: " + std::string(name);
            return std::nullopt;
        }
        chosen[size_t(field)] = true;
        start = comma + 1;
    }
    std::vector<int> fields;
    for (int field = 0; field < MeasurementTable::RecordTypeField; ++field)
        if (chosen[size_t(field)]) fields.push_back(field);
    return fields;
}

} // namespace kiv::cli
