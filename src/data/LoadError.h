#pragma once

#include <stdexcept>
#include <string>

namespace kiv {

// A failure to read or hold a measurement file, carrying the platform's German message.
class LoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "Datei %s kann nicht geöffnet werden. %s": the full path, then the system's description.
LoadError FileOpenError(const std::string& path, int errorNumber);
// A UTF-16 file whose content after the byte-order mark is one single byte.
LoadError NoUnicodeMappingError();
// The table could not get the memory for the file's rows.
LoadError OutOfMemoryError();

} // namespace kiv
