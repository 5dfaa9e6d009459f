#include "FileReplacement.h"

#include "Utf8Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kiv {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
int OpenNew(const fs::path& path) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
int OpenExisting(const fs::path& path) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
}
long WriteSome(int fd, const char* data, size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}
int FlushToDisk(int fd) {
    return ::_commit(fd);
}
void StartFlush(int, uint64_t, uint64_t) {}
int CloseFile(int fd) {
    return ::_close(fd);
}
int RenameOver(const fs::path& from, const fs::path& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
           : error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? ENOENT
                                                                             : EACCES;
}
#else
int OpenNew(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int OpenExisting(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}
long WriteSome(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}
int FlushToDisk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : -1; // EINVAL: nothing to flush to
}
int CloseFile(int fd) {
    return ::close(fd);
}
// Starts writing the range to the disk without waiting for it, so that the flush before a rename
// finds most of the bytes there already.
void StartFlush(int fd, uint64_t from, uint64_t bytes) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(fd, off64_t(from), off64_t(bytes), SYNC_FILE_RANGE_WRITE); // only a head start
#else
    (void)fd, (void)from, (void)bytes;
#endif
}
int RenameOver(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
#endif

// A name no other writer picks at the same moment, hidden on systems that hide dot files.
fs::path TemporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned tag = seed ^ now ^ (counter.fetch_add(1) * 0x9E3779B9u);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", tag);
    std::string name = ".";
    name.append(PathUtf8(target.filename())).append(".").append(suffix).append(".part");
    return target.parent_path() / Utf8Path(name);
}

} // namespace

std::string WriteFailureText(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "Zugriff verweigert";
    case ENOENT:
    case ENOTDIR:
        return "Das System kann den angegebenen Pfad nicht finden.";
    default:
        return std::strerror(errorNumber);
    }
}

FileReplacement::FileReplacement(const std::string& targetUtf8) : shownName_(targetUtf8) {
    std::error_code ec;
    fs::path target = Utf8Path(targetUtf8);
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    const fs::file_status status = fs::status(target, ec);
    target_ = PathUtf8(target);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        fd_ = OpenExisting(target);
        if (fd_ < 0) Fail("erstellt", errno);
        return;
    }
    if (target.filename().empty()) Fail("erstellt", ENOENT);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const fs::path temporary = TemporaryBeside(target);
        fd_ = OpenNew(temporary);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) Fail("erstellt", errno);
        if (fd_ >= 0) temporary_ = PathUtf8(temporary);
    }
    replacing_ = fs::exists(status);
#ifndef _WIN32
    // The new file keeps who may read the old one.
    struct stat old {};
    if (fs::is_regular_file(status) && ::stat(target.c_str(), &old) == 0) (void)::fchmod(fd_, old.st_mode & 07777);
#endif
}

FileReplacement::~FileReplacement() {
    Discard();
}

void FileReplacement::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const long written = WriteSome(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) Fail("geschrieben", written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<size_t>(written));
        if (replacing_) StartFlush(fd_, written_, static_cast<uint64_t>(written));
        written_ += static_cast<uint64_t>(written);
    }
}

void FileReplacement::Commit() {
    // A file the user has is replaced only by bytes already on the disk, so that a crash leaves the
    // old file or the whole new one. A name nothing held yet skips the wait for the disk: a crash
    // can then lose only the new file itself.
    std::error_code ec;
    const bool replaces =
        temporary_.empty() || fs::symlink_status(Utf8Path(target_), ec).type() != fs::file_type::not_found;
    if (replaces && FlushToDisk(fd_) != 0) Fail("geschrieben", errno);
    const int fd = fd_;
    fd_ = -1;
    if (CloseFile(fd) != 0) Fail("geschrieben", errno);
    if (temporary_.empty()) return;
    if (const int error = RenameOver(Utf8Path(temporary_), Utf8Path(target_))) Fail("geschrieben", error);
    temporary_.clear();
}

void FileReplacement::Fail(const char* what, int errorNumber) const {
    std::error_code ignored;
    const std::string full = PathUtf8(fs::absolute(Utf8Path(shownName_), ignored).lexically_normal());
    throw WriteError("Datei " + (full.empty() ? shownName_ : full) + " kann nicht " + what + " werden. " +
                     WriteFailureText(errorNumber));
}

void FileReplacement::Discard() noexcept {
    if (fd_ >= 0) CloseFile(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(Utf8Path(temporary_), ignored);
        temporary_.clear();
    }
}

} // namespace kiv
