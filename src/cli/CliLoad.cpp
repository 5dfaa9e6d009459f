#include "CliLoad.h"

#include "LoadError.h"
#include "Verbs.h"

#include <filesystem>
#include <iostream>

namespace kiv::cli {
namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

} // namespace

std::optional<int> LoadTable(MeasurementTable& table, const std::string& path) {
    if (!FileExists(path)) {
        std::cerr << "kivviewer-cli: no such file: " << path << '\n';
        return ExitUsage;
    }
    try {
        table.LoadFromFile(path);
    } catch (const LoadError& e) {
        std::cerr << e.what() << '\n';
        return ExitReadFailed;
    }
    return std::nullopt;
}

} // namespace kiv::cli
