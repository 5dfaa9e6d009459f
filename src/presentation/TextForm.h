#pragma once

// The text forms the command-line tool prints: a stored value and a drawing operation.

#include "DrawOp.h"

#include <string>
#include <string_view>

namespace kiv {

// A stored Windows-1252 value as printed by every verb of the command-line tool: UTF-8, with
// backslash as "\\", TAB as "\t" and every other character below U+0020 as "\xHH".
std::string EscapeValue(std::string_view ansi);

// One drawing operation as one line of text, without the line break:
// "fill L T R B #rrggbb", "text X Y #rrggbb VALUE" (the value escaped as above) or "default".
std::string DrawOpLine(const DrawOp& op);

} // namespace kiv
