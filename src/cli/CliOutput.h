#pragma once

#include <string>
#include <string_view>

namespace kiv::cli {

// A stored Windows-1252 value as printed by every verb: UTF-8, with backslash as "\\", TAB as
// "\t" and every other character below U+0020 as "\xHH".
std::string EscapeValue(std::string_view ansi);

} // namespace kiv::cli
