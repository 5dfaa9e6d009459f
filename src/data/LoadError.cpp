#include "LoadError.h"

#include <cstring>
#include <filesystem>

namespace kiv {

LoadError FileOpenError(const std::string& path, int errorNumber) {
    std::error_code ignored;
    const auto full = std::filesystem::absolute(path, ignored).lexically_normal().string();
    return LoadError("Datei " + (full.empty() ? path : full) + " kann nicht geöffnet werden. " +
                     std::strerror(errorNumber));
}

LoadError NoUnicodeMappingError() {
    return LoadError("Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden");
}

LoadError OutOfMemoryError() {
    return LoadError("Zu wenig Arbeitsspeicher");
}

} // namespace kiv
