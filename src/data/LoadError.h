#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kiv {

// A failure to read or hold a measurement file, carrying the platform's German message.
class LoadError : public std::runtime_error {
  public:
    // What the viewer knows of the cause, for callers that treat some alike.
    enum class Reason { Other, Missing, DanglingLink, LinkLoop, Folder, NoPermission, NotRegular, TooBig };
    explicit LoadError(const std::string& message, Reason reason = Reason::Other)
        : std::runtime_error(message), reason_(reason) {}
    Reason Cause() const { return reason_; }

  private:
    Reason reason_;
};

// Why the file could not be opened or read, in German and naming its full path ("Datei %s nicht
// gefunden.", "... ist ein Ordner, keine Datei.", ...), the system's own text after it as a detail.
LoadError FileOpenError(const std::string& path, int errorNumber);
// Refuses what is not a regular file (a FIFO, a device, a socket, a folder), saying what it is:
// reading one could wait for ever or never end. `mode` is the st_mode the descriptor gave.
LoadError NotRegularFileError(const std::string& path, unsigned mode);
// The report has more rows than the grid can reach, or a table can hold: `rows` of them, or, when
// the count stopped at the limit, more than `limit`. An empty path says "Die Datei".
LoadError TooManyRowsError(const std::string& path, uint64_t rows, uint64_t limit);
LoadError MoreRowsThanError(const std::string& path, uint64_t limit);
// A UTF-16 file whose content after the byte-order mark is one single byte.
LoadError NoUnicodeMappingError();
// The table could not get the memory for the file's rows.
LoadError OutOfMemoryError();

} // namespace kiv
