/*
 * Maps record-type text to its index in ElementNames; text records can be counted off through a
 * caller's counter. Also tests whether a value names a feature type, with or without a trailing
 * "-C", or a tolerance type.
 */
#include "ElementTypes.h"

namespace kiv {

// While PendingTextLines is positive, each call uses one up and returns TextRecordType without
// reading the text.
int32_t GetRecordType(std::string_view text, int32_t& PendingTextLines) {
    if (PendingTextLines > 0) {
        --PendingTextLines;
        return TextRecordType;
    }
    // Only the first "-C" may be dropped, and only when it ends the text: PT-C-C stays unknown.
    const auto suffix = text.find("-C");
    if (suffix != std::string_view::npos && suffix + 2 == text.size()) text.remove_suffix(2);
    for (size_t i = 0; i < ElementNames.size(); ++i)
        if (ElementNames[i] == text) return static_cast<int32_t>(i);
    return NoRecordType;
}

int32_t RecordTypeOf(std::string_view text) {
    // A zero counter means no text lines are pending, so the text alone decides.
    int32_t noTextBlock = 0;
    return GetRecordType(text, noTextBlock);
}

bool IsFeatureType(FieldValue value) {
    if (!value) return false;
    const std::string_view text = *value;
    for (std::string_view name : FeatureNames) {
        if (text == name) return true;
        // This matches only a name followed by exactly one "-C".
        if (text.size() == name.size() + 2 && text.starts_with(name) && text.ends_with("-C")) return true;
    }
    return false;
}

bool IsToleranceType(FieldValue value) {
    return value && (*value == "TG" || *value == "TOL");
}

} // namespace kiv
