#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kiv {

// An operating-system failure, carrying the platform's German message:
// "Systemfehler.  Code: %d.\r\n%s%s" with the code and the system's text for it, or
// "Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen" when there is no code (0).
class SystemError : public std::runtime_error {
  public:
    explicit SystemError(int code);
    int Code() const { return code_; }

  private:
    int code_;
};

std::string SystemErrorMessage(int code);

// The file has no version record (no such section, or one that holds no valid record).
inline constexpr int NoVersionRecordError = ENODATA;
// The file is no ELF file, or its headers are truncated or point past its end.
inline constexpr int BadExecutableError = ENOEXEC;

// The four 16-bit parts of a file version: major, minor, release, build.
struct FileVersion {
    uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// Reads the file version of an executable: on Windows from its version resource through the
// system's version calls, throwing SystemError with the system's last error; elsewhere from the
// version record of an ELF file (32 or 64 bit, either byte order), throwing SystemError with the
// file's own errno when it cannot be opened or read, BadExecutableError for a malformed file,
// NoVersionRecordError when the record is missing, 0 when the file shrank while being read.
// The file name is UTF-8.
FileVersion ReadFileVersion(const std::string& fileName);
// The ELF record from a file's bytes in memory, on every system.
FileVersion ReadFileVersionFromBytes(const void* data, size_t size);

// "%d.%d.%d", or "%d.%d.%d.%d" with the build.
std::string FormatFileVersion(const FileVersion& version, bool WithBuild);

// The file version of the given file as text; never empty, throws SystemError when it cannot be read.
std::string GetFileVersionText(const std::string& fileName, bool WithBuild);

} // namespace kiv
