#include "MeasurementFile.h"

#include "LoadError.h"
#include "RunTasks.h"
#include "Utf8Path.h"
#include "Windows1252.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv {

ByteBuffer::ByteBuffer(std::string_view bytes) {
    resize(bytes.size());
    if (!bytes.empty()) std::memcpy(data(), bytes.data(), bytes.size());
}

void ByteBuffer::resize(size_t size) {
    // A large block shrinks in place, so dropping a mark or decoding costs no copy.
    if (size > data_.capacity() || size < data_.capacity() / 2) data_.set_capacity(size);
    data_.resize_for_overwrite(size);
}

namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

#ifdef _WIN32
// Binary, or the C runtime would turn CR LF into LF and stop at the first Ctrl-Z; the wide call,
// because the path is UTF-8 and the narrow one reads the ANSI code page.
int OpenForReading(const std::string& path) {
    return ::_wopen(Utf8Path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
using FileStatus = struct _stat64; // a plain stat holds only 32 bits of the size on Windows
int StatusOf(int fd, FileStatus& st) {
    return ::_fstat64(fd, &st);
}
#ifndef S_ISDIR // MSVC's runtime has only the flag
#define S_ISDIR(mode) (((mode)&_S_IFMT) == _S_IFDIR)
#endif
#else
int OpenForReading(const std::string& path) {
    // Non-blocking: opening a FIFO nobody writes to would wait for a writer; what it is shows in
    // fstat before anything is read.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}
using FileStatus = struct stat;
int StatusOf(int fd, FileStatus& st) {
    return ::fstat(fd, &st);
}
#endif

constexpr size_t ReadChunk = size_t(1) << 20;
// Reads and in-place decoding look for a cancel request this often; either takes a few ms.
constexpr size_t CancelCheckBytes = size_t(8) << 20;

} // namespace

#ifndef _WIN32 // the C runtime there has no positioned read: one thread reads it all in turn
namespace {

// Reads the pieces of [0, size) on several threads, so that copying the cached file and the first
// touches of the buffer's pages share the cores. Returns where the file ended when it shrank while
// it was read, else size.
size_t ReadInParallel(int fd, const std::string& path, char* data, size_t size, unsigned threads,
                      LoadProgress* progress) {
    const size_t pieces = (size + CancelCheckBytes - 1) / CancelCheckBytes;
    std::atomic<size_t> end{size};
    std::atomic<bool> stop{false};
    RunTasks(pieces, threads, stop, [&](size_t piece) {
        ThrowIfCancelled(progress);
        const size_t from = piece * CancelCheckBytes;
        const size_t to = std::min(size, from + CancelCheckBytes);
        size_t at = from;
        while (at < to) {
            const auto n = ::pread(fd, data + at, to - at, static_cast<off_t>(at));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileOpenError(path, errno);
            }
            if (n == 0) break;
            at += static_cast<size_t>(n);
        }
        if (at < to) // the file is shorter now: keep the earliest end found
            for (size_t seen = end.load(); at < seen && !end.compare_exchange_weak(seen, at);) {
            }
        if (progress) progress->bytesDone += LoadProgress::ReadShare(at - from);
    });
    return end;
}

// Smaller files are read by one thread: their read takes a few ms, and a second thread has little
// to save there.
constexpr size_t ParallelReadBytes = size_t(32) << 20;

} // namespace
#endif

namespace {

int64_t ModifiedNs(const FileStatus& st) {
#if defined(_WIN32)
    return int64_t(st.st_mtime) * 1000000000;
#else
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

} // namespace

ByteBuffer ReadWholeFile(const std::string& path, LoadProgress* progress, unsigned threads, FileIdentity* read) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        const int error = errno;
#ifndef _WIN32
        // A socket cannot be opened at all: say what it is rather than "no such device".
        struct stat st{};
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0) throw NotRegularFileError(path, unsigned(st.st_mode));
#endif
        throw FileOpenError(path, error);
    }
    FileDescriptor guard{fd};
    FileStatus st{};
    if (StatusOf(fd, st) != 0) throw FileOpenError(path, errno);
    // Only a regular file has an end: a FIFO, a device or a socket could be read for ever.
    if ((st.st_mode & S_IFMT) != S_IFREG) throw NotRegularFileError(path, unsigned(st.st_mode));

    ByteBuffer buffer;
    size_t filled = 0;
    const auto tell = [&] {
        if (read) *read = {uint64_t(st.st_dev), uint64_t(st.st_ino), filled, ModifiedNs(st)};
    };
    // The size is only a hint: the file may grow or shrink while it is read.
    const size_t statSize = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    size_t wanted = statSize ? statSize + 1 : ReadChunk;
    if (progress) progress->bytesTotal = statSize;
    try {
        buffer.reserve(WithGrowthRoom(wanted));
        buffer.resize(wanted);
#ifndef _WIN32
        if (threads > 1 && statSize >= ParallelReadBytes) {
            filled = ReadInParallel(fd, path, buffer.data(), statSize, threads, progress);
            // Shrunk: the end is found. Else the rest, if the file grew, is read in turn.
            if (filled < statSize) {
                buffer.resize(filled);
                tell();
                return buffer;
            }
            if (filled && ::lseek(fd, static_cast<off_t>(filled), SEEK_SET) < 0)
                throw FileOpenError(path, errno);
        }
#else
        (void)threads;
#endif
        for (;;) {
            ThrowIfCancelled(progress);
            if (filled == buffer.size())
                buffer.resize(buffer.size() + std::max(buffer.size() / 2, ReadChunk));
            // CancelCheckBytes is also below the one-read limit of Windows' C runtime.
            const size_t piece = std::min(buffer.size() - filled, CancelCheckBytes);
            const auto n = ::read(fd, buffer.data() + filled, static_cast<unsigned>(piece));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileOpenError(path, errno);
            }
            if (n == 0) break;
            filled += static_cast<size_t>(n);
            if (progress) {
                // The file may have grown since its size was taken.
                if (filled > progress->bytesTotal) progress->bytesTotal = filled;
                progress->bytesDone = LoadProgress::ReadShare(filled);
            }
        }
        buffer.resize(filled);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
    tell();
    return buffer;
}

namespace {

// Reads [from, from + size) of the file into `out`; false when the file ends before.
bool ReadAt(int fd, const std::string& path, uint64_t from, std::string& out) {
#ifdef _WIN32
    if (::_lseeki64(fd, static_cast<__int64>(from), SEEK_SET) < 0) throw FileOpenError(path, errno);
#else
    if (::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) throw FileOpenError(path, errno);
#endif
    for (size_t filled = 0; filled < out.size();) {
        const size_t piece = std::min(out.size() - filled, CancelCheckBytes);
        const auto n = ::read(fd, out.data() + filled, static_cast<unsigned>(piece));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileOpenError(path, errno);
        }
        if (n == 0) return false;
        filled += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::string> ReadAppended(const std::string& path, const FileIdentity& known, std::string_view head,
                                        std::string_view tail, FileIdentity* read, uint64_t maxBytes) {
    const int fd = OpenForReading(path);
    if (fd < 0) throw FileOpenError(path, errno);
    FileDescriptor guard{fd};
    FileStatus st{};
    if (StatusOf(fd, st) != 0) throw FileOpenError(path, errno);
    if ((st.st_mode & S_IFMT) != S_IFREG) throw NotRegularFileError(path, unsigned(st.st_mode));
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (uint64_t(st.st_dev) != known.device || uint64_t(st.st_ino) != known.inode || size < known.size ||
        tail.size() > known.size || head.size() > known.size)
        return std::nullopt;
    // The same length is no growth: unchanged when its time and last bytes are, else rewritten.
    if (size == known.size && ModifiedNs(st) != known.modifiedNs) return std::nullopt;
    if (size - known.size > maxBytes) return std::nullopt;
    // One read from the kept bytes before the old end to the end the file had just now; a file that
    // grows on meanwhile is read further next time.
    // The head first: where it overlaps the tail's stretch, the later read sees the newer bytes.
    if (const uint64_t headOnly = std::min<uint64_t>(head.size(), known.size - tail.size()); headOnly) {
        std::string start(size_t(headOnly), '\0');
        if (!ReadAt(fd, path, 0, start) || std::string_view(start) != head.substr(0, size_t(headOnly)))
            return std::nullopt;
    }
    const uint64_t from = known.size - tail.size();
    std::string bytes(size_t(size - from), '\0');
    if (!ReadAt(fd, path, from, bytes)) return std::nullopt; // shrunk while read
    if (std::string_view(bytes).substr(0, tail.size()) != tail) return std::nullopt;
    // The part of the head inside the tail's stretch was compared with the tail.
    if (read) *read = {uint64_t(st.st_dev), uint64_t(st.st_ino), size, ModifiedNs(st)};
    bytes.erase(0, tail.size());
    return bytes;
}

TextEncoding DetectEncoding(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return TextEncoding::Utf8;
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return TextEncoding::Utf16LE;
    if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return TextEncoding::Utf16BE;
    return TextEncoding::Ansi;
}

namespace {

// Reports are nearly all ASCII: sixteen or eight bytes are checked and moved at once while none
// has its high bit set or is NUL. A block is read before it is written and the output never passes
// the input, so moving it within the buffer is safe. The text ends at its first NUL, so decoding
// stops there: only a NUL in the file decodes to NUL.
constexpr uint64_t HighBits = 0x8080808080808080u;
constexpr uint64_t LowBits = 0x0101010101010101u;

bool HasZeroByte(uint64_t word) {
    return ((word - LowBits) & ~word & HighBits) != 0;
}

// Decodes from pos (after the mark, or where an earlier decode stopped) to the end; nul tells
// whether a NUL ended the text there.
size_t Utf8InPlace(char* data, size_t size, size_t pos, bool& nul, const LoadProgress* progress) {
    const std::string_view source(data, size);
    size_t out = 0;
    for (size_t checkAt = 0; pos < size;) {
        if (pos >= checkAt) {
            ThrowIfCancelled(progress);
            checkAt = pos + CancelCheckBytes;
        }
        const size_t fastEnd = std::min(size, checkAt);
#if defined(__SSE2__)
        for (; pos + 16 <= fastEnd; pos += 16, out += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
            if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data + out), bytes);
        }
#endif
        for (uint64_t word; pos + 8 <= fastEnd; pos += 8, out += 8) {
            std::memcpy(&word, data + pos, 8);
            if ((word & HighBits) || HasZeroByte(word)) break;
            std::memcpy(data + out, &word, 8);
        }
        if (pos >= size) break;
        const char c = UnicodeToWindows1252(DecodeUtf8(source, pos));
        if (c == '\0') {
            nul = true;
            break;
        }
        data[out++] = c;
    }
    return out;
}

size_t Utf16InPlace(char* data, size_t size, size_t pos, bool littleEndian, bool& nul,
                    const LoadProgress* progress) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto unitAt = [&](size_t i) -> char32_t {
        return littleEndian ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1];
    };
    // Four ASCII units at once: every bit but the low seven of each unit clear, and none zero.
    const uint64_t nonAscii = littleEndian ? 0xFF80FF80FF80FF80u : 0x80FF80FF80FF80FFu;
    const int lowByte = littleEndian ? 0 : 1;
    const size_t end = pos + ((size - pos) & ~size_t(1)); // an odd last byte is ignored
    size_t out = 0;
    for (size_t checkAt = 0; pos < end;) {
        if (pos >= checkAt) {
            ThrowIfCancelled(progress);
            checkAt = pos + CancelCheckBytes;
        }
        const size_t fastEnd = std::min(end, checkAt);
#if defined(__SSE2__)
        // Eight ASCII units at once, packed to their low bytes.
        for (const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)); pos + 16 <= fastEnd;
             pos += 16) {
            __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
            if (!littleEndian) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
            const __m128i zero = _mm_setzero_si128();
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), zero)) != 0xFFFF ||
                _mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)) != 0)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(data + out), _mm_packus_epi16(units, units));
            out += 8;
        }
#endif
        for (uint64_t word; pos + 8 <= fastEnd; pos += 8) {
            std::memcpy(&word, data + pos, 8);
            if (word & nonAscii) break;
            const char ascii[4] = {data[pos + lowByte], data[pos + 2 + lowByte], data[pos + 4 + lowByte],
                                   data[pos + 6 + lowByte]};
            if (!ascii[0] || !ascii[1] || !ascii[2] || !ascii[3]) break;
            std::memcpy(data + out, ascii, 4);
            out += 4;
        }
        if (pos >= end) break;
        char32_t unit = unitAt(pos);
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 2 < end) {
            const char32_t low = unitAt(pos + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                pos += 2; // a surrogate pair is one character, and none of them fits the code page
                unit = 0x10000;
            }
        }
        const char c = UnicodeToWindows1252(unit);
        if (c == '\0') {
            nul = true;
            break;
        }
        data[out++] = c;
        pos += 2;
    }
    return out;
}

size_t TextBeforeNul(const char* data, size_t size, const LoadProgress* progress) {
    for (size_t from = 0; from < size; from += CancelCheckBytes) {
        ThrowIfCancelled(progress);
        if (const void* nul = std::memchr(data + from, 0, std::min(size - from, CancelCheckBytes)))
            return static_cast<size_t>(static_cast<const char*>(nul) - data);
    }
    return size;
}

} // namespace

namespace {

size_t MarkSize(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Ansi:
        break;
    }
    return 0;
}

// Where a character that the bytes after [begin, size) could still complete begins (size when
// none), and how many characters of text it decoded to meanwhile. Decoding from there on gives what
// one decode of the longer file gives, since such a character starts on a character boundary.
std::pair<size_t, size_t> IncompleteTail(TextEncoding encoding, const char* data, size_t begin, size_t size) {
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    switch (encoding) {
    case TextEncoding::Ansi:
        break;
    case TextEncoding::Utf8:
        // A lead byte whose continuation bytes so far are all valid, but too few: DecodeUtf8 gave
        // one replacement for them.
        for (size_t p = std::max(begin, size >= 3 ? size - 3 : 0); p < size; ++p) {
            const unsigned char lead = byteAt(p);
            size_t trail = 0;
            unsigned char lo = 0x80, hi = 0xBF;
            if (lead >= 0xC2 && lead <= 0xDF) {
                trail = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                trail = 2;
                if (lead == 0xE0) lo = 0xA0;
                if (lead == 0xED) hi = 0x9F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                trail = 3;
                if (lead == 0xF0) lo = 0x90;
                if (lead == 0xF4) hi = 0x8F;
            } else {
                continue;
            }
            if (p + 1 + trail <= size) continue;
            bool valid = true;
            for (size_t i = p + 1; i < size && valid; ++i, lo = 0x80, hi = 0xBF)
                valid = byteAt(i) >= lo && byteAt(i) <= hi;
            if (valid) return {p, 1};
        }
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        // An odd byte is half a unit; a high surrogate last may yet get its low half.
        const size_t end = begin + ((size - begin) & ~size_t(1));
        if (end - begin >= 2) {
            const unsigned unit = encoding == TextEncoding::Utf16LE ? byteAt(end - 2) | byteAt(end - 1) << 8
                                                                    : byteAt(end - 2) << 8 | byteAt(end - 1);
            if (unit >= 0xD800 && unit <= 0xDBFF) return {end - 2, 1};
        }
        return {end, 0};
    }
    }
    return {size, 0};
}

// Decodes [pos, size) of the buffer in place; returns the text's length.
size_t DecodeInPlace(TextEncoding encoding, char* data, size_t size, size_t pos, bool& nul,
                     const LoadProgress* progress) {
    switch (encoding) {
    case TextEncoding::Ansi: {
        const size_t length = TextBeforeNul(data + pos, size - pos, progress);
        nul = length < size - pos;
        if (pos) std::memmove(data, data + pos, length);
        return length;
    }
    case TextEncoding::Utf8:
        return Utf8InPlace(data, size, pos, nul, progress);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return Utf16InPlace(data, size, pos, encoding == TextEncoding::Utf16LE, nul, progress);
    }
    return 0;
}

} // namespace

void DecodeToWindows1252(ByteBuffer& buffer, const LoadProgress* progress, DecodeEnd* end) {
    const TextEncoding encoding = DetectEncoding(buffer.view());
    const size_t size = buffer.size();
    if (size == 3 && (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE))
        throw NoUnicodeMappingError();
    const size_t mark = MarkSize(encoding);
    const auto [tail, tailChars] = IncompleteTail(encoding, buffer.data(), mark, size);
    bool nul = false;
    const size_t length = DecodeInPlace(encoding, buffer.data(), size, mark, nul, progress);
    buffer.resize(length);
    if (end) *end = {encoding, nul ? size : tail, nul ? length : length - tailChars, nul, size};
}

std::string DecodeFollowing(std::string_view raw, DecodeEnd& end) {
    std::string text(raw);
    if (end.ended) return {};
    const auto [tail, tailChars] = IncompleteTail(end.encoding, text.data(), 0, text.size());
    bool nul = false;
    const size_t length = DecodeInPlace(end.encoding, text.data(), text.size(), 0, nul, nullptr);
    text.resize(length);
    end.ended = nul;
    end.textStable += nul ? length : length - tailChars;
    end.rawSize = end.rawStable + raw.size();
    end.rawStable = nul ? end.rawSize : end.rawStable + tail;
    return text;
}

} // namespace kiv
