#pragma once

#include "LargeMemory.h"
#include "LoadProgress.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A file's bytes in one large block, so that decoding can shrink it in place.
class ByteBuffer {
  public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string_view bytes);
    char* data() { return data_.data(); }
    const char* data() const { return data_.data(); }
    size_t size() const { return data_.size(); }
    std::string_view view() const { return {data(), size()}; }
    void resize(size_t size); // grows or shrinks, keeping the first bytes

  private:
    LargeArray<char> data_;
};

// What a read saw of the file, from its descriptor: which file it was, how many bytes were read
// and when it had last been changed before the read. A file that differs from this afterwards
// changed during or after the read.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    uint64_t size = 0;          // bytes read
    int64_t modifiedNs = 0;     // since the epoch, as fstat gave it before reading
    bool operator==(const FileIdentity&) const = default;
};

// Reads the whole file with plain reads (never a mapping, so a file that shrinks while it is
// read cannot fault), a big regular file on up to `threads` threads. Throws LoadError with the
// platform's message when it cannot. With progress, publishes the size and the bytes read, and
// ends with LoadCancelled when asked to stop.
// Only a regular file is read: anything else (a FIFO, a device, a socket, a folder) is refused
// before a byte of it is read. With `read`, tells what was read.
ByteBuffer ReadWholeFile(const std::string& path, LoadProgress* progress = nullptr, unsigned threads = 1,
                         FileIdentity* read = nullptr);

TextEncoding DetectEncoding(std::string_view bytes);

// Turns the file's bytes into the table's Windows-1252 text in place: the byte-order mark goes,
// UTF-8 and UTF-16 are converted (every character is at least as long in the source as in the
// result), and the text ends at its first NUL. Throws LoadError for a UTF-16 file holding one
// single byte after its mark; with progress, LoadCancelled when asked to stop.
void DecodeToWindows1252(ByteBuffer& buffer, const LoadProgress* progress = nullptr);

} // namespace kiv
