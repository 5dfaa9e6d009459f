#pragma once

#include <QString>
#include <string_view>

// A stored Windows-1252 value as Qt text.
QString AnsiToQString(std::string_view ansi);
