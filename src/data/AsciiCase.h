#pragma once

#include <algorithm>
#include <string_view>

namespace kiv {

// Column titles and keywords are ASCII and matched without regard to case, the same in every
// locale (so not by std::tolower).
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace kiv
