#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kiv {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A file's bytes in one malloc'd block, so that decoding can shrink it in place.
class ByteBuffer {
  public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string_view bytes);
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }
    void resize(size_t size); // grows or shrinks, keeping the first bytes

  private:
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Reads the whole file with plain reads (never a mapping, so a file that shrinks while it is
// read cannot fault). Throws LoadError with the platform's message when it cannot.
ByteBuffer ReadWholeFile(const std::string& path);

TextEncoding DetectEncoding(std::string_view bytes);

// Turns the file's bytes into the table's Windows-1252 text in place: the byte-order mark goes,
// UTF-8 and UTF-16 are converted (every character is at least as long in the source as in the
// result), and the text ends at its first NUL. Throws LoadError for a UTF-16 file holding one
// single byte after its mark.
void DecodeToWindows1252(ByteBuffer& buffer);

} // namespace kiv
