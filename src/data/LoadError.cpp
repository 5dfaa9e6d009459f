#include "LoadError.h"

#include "Utf8Path.h"

#include <cstring>
#include <filesystem>

namespace kiv {

LoadError FileOpenError(const std::string& path, int errorNumber) {
    std::error_code ignored;
    const auto full = PathUtf8(std::filesystem::absolute(Utf8Path(path), ignored).lexically_normal());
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
