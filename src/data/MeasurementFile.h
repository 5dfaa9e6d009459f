#pragma once

#include "LargeMemory.h"
#include "LoadProgress.h"

#include <cstddef>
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

// Reads the whole file with plain reads (never a mapping, so a file that shrinks while it is
// read cannot fault), a big regular file on up to `threads` threads. Throws LoadError with the
// platform's message when it cannot. With progress, publishes the size and the bytes read, and
// ends with LoadCancelled when asked to stop.
ByteBuffer ReadWholeFile(const std::string& path, LoadProgress* progress = nullptr, unsigned threads = 1);

TextEncoding DetectEncoding(std::string_view bytes);

// Turns the file's bytes into the table's Windows-1252 text in place: the byte-order mark goes,
// UTF-8 and UTF-16 are converted (every character is at least as long in the source as in the
// result), and the text ends at its first NUL. Throws LoadError for a UTF-16 file holding one
// single byte after its mark; with progress, LoadCancelled when asked to stop.
void DecodeToWindows1252(ByteBuffer& buffer, const LoadProgress* progress = nullptr);

} // namespace kiv
