#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

// A file that could not be written, carrying the German message the viewer shows.
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes a file so that its target only ever holds the old content or the whole new one: the bytes
// go to a temporary file beside the target, which Commit renames into place. Until then, and when
// the writer is dropped without Commit (a failure, a cancel), the target stays as it was and the
// temporary file is removed. A target that exists and is no regular file (a device, a pipe) cannot
// be replaced and is written directly. A symbolic link's file is replaced, not the link.
class FileReplacement {
  public:
    // Creates the temporary file; WriteError when it cannot be created.
    explicit FileReplacement(const std::string& targetUtf8);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void Write(std::string_view bytes);
    // Puts the file in the target's place. When that replaces a file, the bytes are flushed to the
    // disk first; a new name is not waited for.
    void Commit();

  private:
    void Fail(const char* what, int errorNumber) const;
    void Discard() noexcept;

    std::string target_; // the file to replace, links resolved
    std::string shownName_;
    std::string temporary_; // empty when writing the target directly
    int fd_ = -1;
    bool replacing_ = false; // the target was a file when the writing began
    uint64_t written_ = 0;
};

// The system's German description of the failures an export can meet (disk full, access denied,
// a missing folder), the same on every system; other errors as the system describes them.
std::string WriteFailureText(int errorNumber);

} // namespace kiv
