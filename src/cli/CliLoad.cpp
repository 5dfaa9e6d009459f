/*
 * Loads a table for the command-line verbs and turns failures into exit codes: a missing path or a
 * directory gives ExitUsage, and a LoadError gives ExitReadFailed. Success gives no value, and
 * other exceptions are not caught.
 */
#include "CliLoad.h"

#include "LoadError.h"
#include "Utf8Path.h"
#include "Verbs.h"

#include <filesystem>
#include <iostream>

namespace kiv::cli {
namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path file = Utf8Path(path);
    return !path.empty() && std::filesystem::exists(file, ec) && !std::filesystem::is_directory(file, ec);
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
