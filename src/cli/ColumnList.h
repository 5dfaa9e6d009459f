#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiv::cli {

// A --columns list: grid titles (ROWNO, TYPE, FEATNAME, X .. k2, in any case) separated by commas.
// The columns named, in grid order and each once; nullopt with the reason when a name is empty or
// unknown.
std::optional<std::vector<int>> ReadColumnList(const std::string& list, std::string& problem);

} // namespace kiv::cli
