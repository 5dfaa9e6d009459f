#pragma once

#include "LargeMemory.h"
#include "LoadProgress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
    void reserve(size_t capacity) { data_.reserve(capacity); }
    size_t capacity() const { return data_.capacity(); }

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

// What was appended to a file that only grew: the bytes from known.size on, when the file is still
// the one of `known` (same device and inode), is not shorter (if as long, has the same time of
// change), still begins with `head` and still holds `tail` just before known.size; else nothing
// (shrunk, rewritten, replaced: the file must be read whole), nor more than maxBytes appended. The
// head is where a measuring program writes its header and counts, the one part it rewrites in place
// while it appends. An unchanged file gives no bytes. With `read`, tells what was read: the file as a
// whole, up to its new end. Throws LoadError as ReadWholeFile.
std::optional<std::string> ReadAppended(const std::string& path, const FileIdentity& known, std::string_view head,
                                        std::string_view tail, FileIdentity* read = nullptr,
                                        uint64_t maxBytes = UINT64_MAX);

TextEncoding DetectEncoding(std::string_view bytes);

// Where the decoding of a file's bytes stood at their end, so that bytes appended to the file
// later decode as one decode of the longer file would.
struct DecodeEnd {
    TextEncoding encoding = TextEncoding::Ansi;
    uint64_t rawStable = 0;  // bytes of the file whose text no later byte can change
    uint64_t textStable = 0; // the text they decoded to; what follows came of a character cut at the end
    bool ended = false;      // a NUL ended the text: nothing after it is ever read
    uint64_t rawSize = 0;    // bytes of the file decoded
};

// Turns the file's bytes into the table's Windows-1252 text in place: the byte-order mark goes,
// UTF-8 and UTF-16 are converted (every character is at least as long in the source as in the
// result), and the text ends at its first NUL. Throws LoadError for a UTF-16 file holding one
// single byte after its mark; with progress, LoadCancelled when asked to stop. With `end`, tells
// where the decoding stood at the end.
void DecodeToWindows1252(ByteBuffer& buffer, const LoadProgress* progress = nullptr, DecodeEnd* end = nullptr);
// Decodes the file's bytes from end.rawStable on (an earlier decode's end) as they decode within
// the whole file, and moves `end` on. The text returned replaces the text from end.textStable on.
std::string DecodeFollowing(std::string_view raw, DecodeEnd& end);

} // namespace kiv
