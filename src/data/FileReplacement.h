#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

// A file that could not be written, carrying the German message the viewer shows, and its reason
// alone (without the file's name) for a message that names the file its own way.
class WriteError : public std::runtime_error {
  public:
    explicit WriteError(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(reason.empty() ? message : std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

// A target that is not written at all, refused before anything was made: no name, no regular
// file, read-only, more than one name, a link to nothing.
class WriteRefused : public WriteError {
  public:
    using WriteError::WriteError;
};

// Writes a file so that its target only ever holds the old content or the whole new one: the bytes
// go to a temporary file beside the target, which Commit flushes to the disk and renames into
// place, then flushes the folder. Until then, and when the writer is dropped without Commit (a
// failure, a cancel), the target stays as it was and the temporary file is removed; a signal that
// ends the process removes it too (LiveTemporaries). The target is never opened, so nothing can
// block on it.
//
// What may be replaced: a new name in an existing folder, or a regular file the process may write
// that has no other name. A symbolic link is followed to its file, which is replaced; the link
// stays. Refused (WriteRefused): a folder, a pipe, a device, a socket, a link to nothing, a
// read-only file (no write permission bit, or none for this process), a file with hard links
// (replacing it would split them). The replaced file's permission bits, owner and group carry
// over as far as the process may set them, never setuid, setgid or sticky.
//
// The temporary is named ".NAME.kivtmp-PID-TAG" (NAME shortened to fit the longest name a folder
// holds). Each new writer removes what a killed writer left in the same folder: a temporary of
// this user whose process is gone and that has not changed for a minute, or any not changed for a
// day.
class FileReplacement {
  public:
    // Creates the temporary file; WriteRefused for a refused target, WriteError when it cannot be
    // created.
    explicit FileReplacement(const std::string& targetUtf8);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void Write(std::string_view bytes);
    // Flushes the bytes to the disk, puts the file in the target's place and flushes the folder.
    void Commit();

  private:
    [[noreturn]] void Fail(const char* what, int errorNumber) const;
    void Discard() noexcept;

    std::string target_; // the file to replace, links resolved
    std::string shownName_;
    std::string temporary_;
    int ticket_ = -1; // LiveTemporaries
    int fd_ = -1;
    uint64_t written_ = 0;
};

// Throws WriteRefused when FileReplacement would refuse the target, before anything is read or
// made: for checking a command's target up front.
void CheckReplaceable(const std::string& targetUtf8);

// Whether a file's name is that of a writer's temporary file; its process id then.
bool IsTemporaryName(std::string_view name, long* processId = nullptr);

// The system's German description of the failures an export can meet (disk full, access denied,
// a missing folder), the same on every system; other errors as the system describes them.
std::string WriteFailureText(int errorNumber);

} // namespace kiv
