/*
 * Builds the filter choices from the per-keyword counts the table already holds, and finds a
 * choice that differs from typed text only in the case of ASCII letters.
 */
#include "TypeChoices.h"

#include "ElementTypes.h"
#include "MeasurementTable.h"

#include <algorithm>

namespace kiv {

std::vector<TypeChoice> TypeChoices(const MeasurementTable& table) {
    const auto& counts = table.KeywordFormCounts();
    std::vector<TypeChoice> choices;
    for (size_t k = 0; k < ElementNames.size(); ++k) {
        const std::string name(ElementNames[k]);
        // Counts hold each keyword's plain form first and its "-C" form after all plain forms. A
        // keyword with 3 plain and 2 "-C" rows gives "NAME" 3, "NAME-C" 2 and "NAME*" 5.
        const size_t plain = counts[k], checked = counts[ElementNames.size() + k];
        if (plain) choices.push_back({name, plain});
        if (checked) choices.push_back({name + "-C", checked});
        if (checked) choices.push_back({name + "*", plain + checked});
    }
    return choices;
}

std::optional<TypeChoice> ChoiceDifferingInCase(const std::vector<TypeChoice>& choices, std::string_view text) {
    const auto upper = [](std::string_view s) {
        std::string u(s);
        std::transform(u.begin(), u.end(), u.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        return u;
    };
    const std::string wanted = upper(text);
    for (const TypeChoice& choice : choices)
        if (choice.filter != text && choice.filter == wanted) return choice;
    return std::nullopt;
}

} // namespace kiv
