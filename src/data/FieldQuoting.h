#pragma once

#include <string>
#include <string_view>

namespace kiv {

// The one place for how a value becomes a field of delimited text, shared by copying and export.
// A field that holds the delimiter (only for comma-separated text), a double quote, a CR or an LF,
// or for tab-separated text a tab, goes in double quotes with its quotes doubled: what spreadsheets
// read when pasting tab-separated text and what comma-separated text needs (RFC 4180). Every other
// field is appended as it is.
enum class Delimited : char { Tabs = '\t', Commas = ',' };

inline bool NeedsQuotes(std::string_view field, Delimited delimiter) {
    const char separator = static_cast<char>(delimiter);
    for (char c : field)
        if (c == separator || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

inline void AppendField(std::string& out, std::string_view field, Delimited delimiter) {
    if (!NeedsQuotes(field, delimiter)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace kiv
