#pragma once

#include "MeasurementTable.h"

#include <optional>
#include <string>

namespace kiv::cli {

// Loads as the viewer's open command does. On failure prints the reason on stderr and gives the
// exit code: ExitUsage for no such file, ExitReadFailed (with the German message) for a bad read.
std::optional<int> LoadTable(MeasurementTable& table, const std::string& path);

} // namespace kiv::cli
