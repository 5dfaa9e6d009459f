// Finds the version record in an ELF file by its section name. Every offset and size comes from
// the file and is checked against the file's size before anything is read. Windows executables
// carry a version resource instead, read by FileVersionWin32.cpp.
#include "FileVersion.h"

#include "VersionRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <system_error>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kiv {

#ifndef _WIN32
std::string SystemErrorMessage(int code) {
    if (code == 0) return "Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen";
    return "Systemfehler.  Code: " + std::to_string(code) + ".\r\n" + std::system_category().message(code);
}
#endif

SystemError::SystemError(int code) : std::runtime_error(SystemErrorMessage(code)), code_(code) {}

namespace {

// Random access to the bytes of a file or of a memory block. ReadAt is only ever called for a range
// that lies within Size().
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual void ReadAt(uint64_t offset, void* dest, size_t count) const = 0;
};

class MemorySource : public ByteSource {
  public:
    MemorySource(const void* data, size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    uint64_t Size() const override { return size_; }
    void ReadAt(uint64_t offset, void* dest, size_t count) const override {
        if (count) std::memcpy(dest, data_ + offset, count);
    }

  private:
    const unsigned char* data_;
    size_t size_;
};

#ifndef _WIN32
class FileSource : public ByteSource {
  public:
    explicit FileSource(const std::string& fileName) {
        // Non-blocking so that a FIFO given as the file cannot hang the caller.
        fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) throw SystemError(errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int code = errno;
            ::close(fd_);
            throw SystemError(code);
        }
        if (S_ISDIR(st.st_mode)) {
            ::close(fd_);
            throw SystemError(EISDIR);
        }
        size_ = S_ISREG(st.st_mode) && st.st_size > 0 ? uint64_t(st.st_size) : 0;
    }
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return size_; }
    void ReadAt(uint64_t offset, void* dest, size_t count) const override {
        auto* out = static_cast<unsigned char*>(dest);
        while (count > 0) {
            errno = 0;
            const ssize_t got = ::pread(fd_, out, count, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw SystemError(errno);
            if (got == 0) // the file got shorter since it was opened: no error code to report
                throw SystemError(0);
            out += got;
            offset += uint64_t(got);
            count -= size_t(got);
        }
    }

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};
#endif

constexpr unsigned char ElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr unsigned char ElfClass32 = 1, ElfClass64 = 2;
constexpr unsigned char ElfDataLsb = 1, ElfDataMsb = 2;
constexpr uint32_t SectionTypeNoBits = 8;
constexpr uint16_t SectionIndexUndef = 0;
constexpr uint16_t SectionIndexXIndex = 0xFFFF;

// Field offsets and sizes of the headers that differ between the two ELF classes.
struct ElfLayout {
    size_t headerSize, shoffAt, shoffSize, shentsizeAt, shnumAt, shstrndxAt;
    size_t sectionHeaderSize, shTypeAt, shOffsetAt, shSizeAt, shLinkAt, wordSize;
};
constexpr ElfLayout Elf32Layout{52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 4, 16, 20, 24, 4};
constexpr ElfLayout Elf64Layout{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 4, 24, 32, 40, 8};

struct SectionHeader {
    uint32_t name = 0, type = 0, link = 0;
    uint64_t offset = 0, size = 0;
};

class ElfReader {
  public:
    explicit ElfReader(const ByteSource& source) : source_(source), size_(source.Size()) {}

    FileVersion Read() {
        unsigned char ident[16];
        ReadChecked(0, ident, sizeof ident);
        if (std::memcmp(ident, ElfMagic, sizeof ElfMagic) != 0) throw SystemError(BadExecutableError);
        if (ident[4] == ElfClass32)
            layout_ = &Elf32Layout;
        else if (ident[4] == ElfClass64)
            layout_ = &Elf64Layout;
        else
            throw SystemError(BadExecutableError);
        if (ident[5] != ElfDataLsb && ident[5] != ElfDataMsb) throw SystemError(BadExecutableError);
        bigEndian_ = ident[5] == ElfDataMsb;

        unsigned char header[64];
        ReadChecked(0, header, layout_->headerSize);
        const uint64_t shoff = Word(header + layout_->shoffAt, layout_->shoffSize);
        const uint16_t shentsize = uint16_t(Word(header + layout_->shentsizeAt, 2));
        uint64_t shnum = Word(header + layout_->shnumAt, 2);
        uint32_t shstrndx = uint32_t(Word(header + layout_->shstrndxAt, 2));
        if (shoff == 0) // no section headers at all, so no named section either
            throw SystemError(NoVersionRecordError);
        if (shentsize < layout_->sectionHeaderSize) throw SystemError(BadExecutableError);
        shoff_ = shoff;
        shentsize_ = shentsize;

        // Extended numbering: the real count and string table index live in section 0.
        if (shnum == 0 || shstrndx == SectionIndexXIndex) {
            const SectionHeader first = Section(0, 1);
            if (shnum == 0) shnum = first.size;
            if (shstrndx == SectionIndexXIndex) shstrndx = first.link;
        }
        if (shnum > (size_ - std::min(size_, shoff)) / shentsize) throw SystemError(BadExecutableError);
        if (shstrndx == SectionIndexUndef) throw SystemError(NoVersionRecordError);
        if (shstrndx >= shnum) throw SystemError(BadExecutableError);

        const SectionHeader names = Section(shstrndx, shnum);
        if (names.type == SectionTypeNoBits) throw SystemError(BadExecutableError);
        CheckRange(names.offset, names.size);

        constexpr size_t nameLength = sizeof VersionSectionName; // the terminating NUL included
        for (uint64_t i = 1; i < shnum; ++i) {
            const SectionHeader section = Section(i, shnum);
            if (section.name > names.size) throw SystemError(BadExecutableError);
            if (names.size - section.name < nameLength) continue;
            char name[nameLength];
            ReadChecked(names.offset + section.name, name, nameLength);
            if (std::memcmp(name, VersionSectionName, nameLength) != 0) continue;
            if (section.type == SectionTypeNoBits || section.size < sizeof(VersionRecord))
                throw SystemError(NoVersionRecordError);
            unsigned char record[sizeof(VersionRecord)];
            ReadChecked(section.offset, record, sizeof record);
            if (uint32_t(Word(record + offsetof(VersionRecord, dwSignature), 4)) != VersionRecordSignature)
                throw SystemError(NoVersionRecordError);
            const uint32_t ms = uint32_t(Word(record + offsetof(VersionRecord, dwFileVersionMS), 4));
            const uint32_t ls = uint32_t(Word(record + offsetof(VersionRecord, dwFileVersionLS), 4));
            return {uint16_t(ms >> 16), uint16_t(ms), uint16_t(ls >> 16), uint16_t(ls)};
        }
        throw SystemError(NoVersionRecordError);
    }

  private:
    void CheckRange(uint64_t offset, uint64_t count) const {
        if (offset > size_ || count > size_ - offset) throw SystemError(BadExecutableError);
    }
    void ReadChecked(uint64_t offset, void* dest, size_t count) const {
        CheckRange(offset, count);
        source_.ReadAt(offset, dest, count);
    }
    uint64_t Word(const unsigned char* p, size_t bytes) const {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= uint64_t(p[bigEndian_ ? bytes - 1 - i : i]) << (8 * i);
        return value;
    }
    // The header of section `index`; `count` sections are known to fit in the file.
    SectionHeader Section(uint64_t index, uint64_t count) const {
        if (index >= count) throw SystemError(BadExecutableError);
        unsigned char raw[64];
        ReadChecked(shoff_ + index * shentsize_, raw, layout_->sectionHeaderSize);
        SectionHeader s;
        s.name = uint32_t(Word(raw, 4));
        s.type = uint32_t(Word(raw + layout_->shTypeAt, 4));
        s.offset = Word(raw + layout_->shOffsetAt, layout_->wordSize);
        s.size = Word(raw + layout_->shSizeAt, layout_->wordSize);
        s.link = uint32_t(Word(raw + layout_->shLinkAt, 4));
        return s;
    }

    const ByteSource& source_;
    const uint64_t size_;
    const ElfLayout* layout_ = nullptr;
    bool bigEndian_ = false;
    uint64_t shoff_ = 0;
    uint64_t shentsize_ = 0;
};

} // namespace

#ifndef _WIN32
FileVersion ReadFileVersion(const std::string& fileName) {
    const FileSource source(fileName);
    return ElfReader(source).Read();
}
#endif

FileVersion ReadFileVersionFromBytes(const void* data, size_t size) {
    const MemorySource source(data, size);
    return ElfReader(source).Read();
}

std::string FormatFileVersion(const FileVersion& version, bool WithBuild) {
    std::string text = std::to_string(version.Major) + '.' + std::to_string(version.Minor) + '.' +
                       std::to_string(version.Release);
    if (WithBuild) text += '.' + std::to_string(version.Build);
    return text;
}

std::string GetFileVersionText(const std::string& fileName, bool WithBuild) {
    return FormatFileVersion(ReadFileVersion(fileName), WithBuild);
}

} // namespace kiv
