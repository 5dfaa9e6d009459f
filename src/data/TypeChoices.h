#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class MeasurementTable;

// A filter the filter box offers: a TYPE present in the table and how many rows it shows.
struct TypeChoice {
    std::string filter; // as typed into the box: "CIR", "CIR-C", "CIR*"
    size_t rows = 0;
    bool operator==(const TypeChoice&) const = default;
};

// The element types present in the table, from the counts its load made (no pass over the rows):
// per keyword in ElementNames order its plain form, its "-C" form and, when the "-C" form is
// present, "KEYWORD*" for both together.
std::vector<TypeChoice> TypeChoices(const MeasurementTable& table);

// The choice whose filter equals the text (UTF-8) save for letter case, for a text that matches
// none exactly: "tol" finds TOL. nullopt when there is none.
std::optional<TypeChoice> ChoiceDifferingInCase(const std::vector<TypeChoice>& choices, std::string_view text);

} // namespace kiv
