/*
 * Builds the LoadError values the loader throws, each a German message that names the file by its
 * absolute, normalised path and carries a Reason for callers. FileOpenError turns an errno into a
 * message and cause, with the system's own text after it. NotRegularFileError names the kind of
 * file from its mode. The two row-limit errors share one builder and differ only in how the row
 * count reads.
 */
#include "LoadError.h"

#include "Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <filesystem>

namespace kiv {

namespace {

// When making the path absolute fails, the error is ignored and an empty result falls back to the
// path as given. For example, "x/../y.csv" becomes the working folder followed by "/y.csv".
std::string FullPath(const std::string& path) {
    std::error_code ignored;
    const auto full = PathUtf8(std::filesystem::absolute(Utf8Path(path), ignored).lexically_normal());
    return full.empty() ? path : full;
}

// Gives " (text)" from strerror, appended after the German sentence so the system's wording stays
// visible.
std::string Detail(int errorNumber) {
    return std::string(" (") + std::strerror(errorNumber) + ")";
}

} // namespace

LoadError FileOpenError(const std::string& path, int errorNumber) {
    using Reason = LoadError::Reason;
    const std::string file = FullPath(path);
    std::error_code ec;
    // Only the listed errno values get their own Reason; every other value falls to the default,
    // which leaves Reason::Other.
    switch (errorNumber) {
    case ENOENT:
        // A link whose target is missing is itself there: say which of the two is gone.
        if (std::filesystem::is_symlink(Utf8Path(path), ec))
            return LoadError("Datei " + file + " ist ein Verweis auf eine Datei, die es nicht gibt." +
                                 Detail(errorNumber),
                             Reason::DanglingLink);
        return LoadError("Datei " + file + " nicht gefunden." + Detail(errorNumber), Reason::Missing);
    case ELOOP:
        return LoadError("Datei " + file + " ist ein Verweis, der im Kreis führt." + Detail(errorNumber),
                         Reason::LinkLoop);
    case EISDIR:
        return LoadError(file + " ist ein Ordner, keine Datei." + Detail(errorNumber), Reason::Folder);
    case EACCES:
    // EACCES and EPERM are both reported as a missing read permission.
    case EPERM:
        return LoadError("Keine Berechtigung, die Datei " + file + " zu lesen." + Detail(errorNumber),
                         Reason::NoPermission);
    case EFBIG:
    case EOVERFLOW:
        return LoadError("Datei " + file + " ist zu groß." + Detail(errorNumber), Reason::TooBig);
    default:
        return LoadError("Datei " + file + " kann nicht geöffnet werden." + Detail(errorNumber));
    }
}

LoadError NotRegularFileError(const std::string& path, unsigned mode) {
    const std::string file = FullPath(path);
#ifdef _WIN32
    const unsigned type = mode & _S_IFMT;
    // On Windows a folder goes through FileOpenError as EISDIR, so its message also carries the
    // system's detail text.
    if (type == _S_IFDIR) return FileOpenError(path, EISDIR);
    const char* what = type == _S_IFCHR ? "ein Gerät" : "keine gewöhnliche Datei";
#else
    // On other systems a folder gets the same sentence but without a detail, since no errno exists
    // here.
    if (S_ISDIR(mode)) return LoadError(file + " ist ein Ordner, keine Datei.", LoadError::Reason::Folder);
    const char* what = S_ISFIFO(mode)   ? "eine benannte Pipe (FIFO)"
                       : S_ISCHR(mode)  ? "ein zeichenorientiertes Gerät"
                       : S_ISBLK(mode)  ? "ein blockorientiertes Gerät"
                       : S_ISSOCK(mode) ? "ein Socket"
                                        : "keine gewöhnliche Datei";
#endif
    return LoadError("Datei " + file + " ist " + what + ", keine gewöhnliche Datei; Kiv Viewer liest nur gewöhnliche Dateien.",
                     LoadError::Reason::NotRegular);
}

namespace {

LoadError RowLimitError(const std::string& path, const std::string& rows, uint64_t limit) {
    // An empty path is written as "Die Datei" and is not passed to FullPath.
    return LoadError((path.empty() ? std::string("Die Datei") : "Datei " + FullPath(path)) + " hat " + rows +
                         " Zeilen; Kiv Viewer zeigt höchstens " + std::to_string(limit) + " Zeilen.",
                     LoadError::Reason::TooBig);
}

} // namespace

LoadError TooManyRowsError(const std::string& path, uint64_t rows, uint64_t limit) {
    return RowLimitError(path, std::to_string(rows), limit);
}

LoadError MoreRowsThanError(const std::string& path, uint64_t limit) {
    // The count stopped at the limit, so the row count reads "mehr als " followed by the limit.
    return RowLimitError(path, "mehr als " + std::to_string(limit), limit);
}

LoadError NoUnicodeMappingError() {
    return LoadError("Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden");
}

LoadError OutOfMemoryError() {
    return LoadError("Zu wenig Arbeitsspeicher");
}

} // namespace kiv
