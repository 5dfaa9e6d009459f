#include "FileReplacement.h"

#include "LiveTemporaries.h"
#include "Utf8Path.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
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
long WriteSome(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}
// The bytes and the size; the times are not worth a wait.
int FlushToDisk(int fd) {
    return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : -1; // EINVAL: nothing to flush to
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

constexpr size_t NameMax = 255; // bytes on Linux, UTF-16 units on Windows: the bytes never fit fewer
constexpr std::string_view TemporaryMark = ".kivtmp-";
constexpr std::chrono::seconds LeftoverQuiet{60};   // a live writer changes its file more often
constexpr std::chrono::hours LeftoverAbandoned{24}; // whatever its process id says

long ProcessId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return long(::getpid());
#endif
}

std::string ShownName(const std::string& name) {
    std::error_code ignored;
    const std::string full = PathUtf8(fs::absolute(Utf8Path(name), ignored).lexically_normal());
    return full.empty() ? name : full;
}

[[noreturn]] void Refuse(const std::string& name, const char* what, const std::string& reason) {
    throw WriteRefused("Datei " + ShownName(name) + " kann nicht " + what + " werden. " + reason, reason);
}

// A hidden name beside the target that says whose it is; the target's name is shortened (a
// character stays whole) so that the whole fits in a folder entry.
std::string TemporaryName(const std::string& name, unsigned tag) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".kivtmp-%ld-%08x", ProcessId(), tag);
    size_t room = NameMax - 1 - std::strlen(suffix);
    std::string part = name;
    if (part.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(part[room]) & 0xC0) == 0x80)
            --room;
        part.resize(room);
    }
    return "." + part + suffix;
}

// The file a target names, links resolved, and what stands there now.
struct Target {
    fs::path path;
    bool exists = false;
#ifndef _WIN32
    struct stat status {};
#endif
};

Target Inspect(const std::string& targetUtf8) {
    if (targetUtf8.empty()) throw WriteRefused("Kein Dateiname angegeben.");
    Target target{Utf8Path(targetUtf8)};
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target.path, ec))) {
        fs::path resolved = fs::canonical(target.path, ec);
        if (ec == std::errc::no_such_file_or_directory)
            Refuse(targetUtf8, "geschrieben",
                   "Die symbolische Verknüpfung zeigt auf keine vorhandene Datei.");
        if (ec) Refuse(targetUtf8, "geschrieben", WriteFailureText(ec.default_error_condition().value()));
        target.path = std::move(resolved);
    }
    if (target.path.filename().empty()) Refuse(targetUtf8, "geschrieben", "Der Name nennt keine Datei.");
    const std::string notAFile = "Das Ziel ist keine gewöhnliche Datei, sondern ";
#ifndef _WIN32
    // stat never opens: a pipe without a reader cannot hold the writer up.
    if (::stat(target.path.c_str(), &target.status) != 0)
        return target; // a new name, or what creating it says
    target.exists = true;
    switch (target.status.st_mode & S_IFMT) {
    case S_IFREG:
        break;
    case S_IFDIR:
        Refuse(targetUtf8, "ersetzt", notAFile + "ein Ordner.");
    case S_IFIFO:
        Refuse(targetUtf8, "ersetzt", notAFile + "eine benannte Pipe.");
    case S_IFCHR:
    case S_IFBLK:
        Refuse(targetUtf8, "ersetzt", notAFile + "ein Gerät.");
    case S_IFSOCK:
        Refuse(targetUtf8, "ersetzt", notAFile + "ein Socket.");
    default:
        Refuse(targetUtf8, "ersetzt", notAFile + "etwas anderes.");
    }
    // No write bit at all counts for the superuser too, who could write it anyway.
    if ((target.status.st_mode & 0222) == 0 ||
        (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 &&
         (errno == EACCES || errno == EPERM)))
        Refuse(targetUtf8, "ersetzt", "Die Datei ist schreibgeschützt.");
    if (target.status.st_nlink > 1)
        Refuse(targetUtf8, "ersetzt",
               "Die Datei hat " + std::to_string(target.status.st_nlink) +
                   " Namen (harte Verknüpfungen), die beim Ersetzen getrennt würden.");
#else
    const fs::file_status status = fs::status(target.path, ec);
    if (!fs::exists(status)) return target;
    target.exists = true;
    if (fs::is_directory(status)) Refuse(targetUtf8, "ersetzt", notAFile + "ein Ordner.");
    if (!fs::is_regular_file(status)) Refuse(targetUtf8, "ersetzt", notAFile + "ein Gerät.");
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        Refuse(targetUtf8, "ersetzt", "Die Datei ist schreibgeschützt.");
    const uintmax_t links = fs::hard_link_count(target.path, ec);
    if (!ec && links > 1)
        Refuse(targetUtf8, "ersetzt",
               "Die Datei hat " + std::to_string(links) +
                   " Namen (harte Verknüpfungen), die beim Ersetzen getrennt würden.");
#endif
    return target;
}

// What a killed writer left in the folder: its temporaries, once it is surely not writing them.
void RemoveLeftovers(const fs::path& folder) noexcept {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        long owner = 0;
        if (!IsTemporaryName(PathUtf8(it->path().filename()), &owner)) continue;
#ifndef _WIN32
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const auto quiet = std::chrono::seconds(long(std::difftime(std::time(nullptr), status.st_mtime)));
        const bool ownerGone =
            owner != ProcessId() && owner <= INT_MAX && ::kill(pid_t(owner), 0) != 0 && errno == ESRCH;
        if ((ownerGone && quiet >= LeftoverQuiet) || quiet >= LeftoverAbandoned) ::unlink(it->path().c_str());
#else
        std::error_code timeError;
        const auto changed = fs::last_write_time(it->path(), timeError);
        if (!timeError && fs::file_time_type::clock::now() - changed >= LeftoverAbandoned) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
#endif
    }
}

// Flushes a folder's entries (a rename into it) to the disk; 0 where a folder cannot be flushed.
int FlushFolder(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return 0;
#else
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0; // a folder the process may write but not read
    const int error = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    return error;
#endif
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

bool IsTemporaryName(std::string_view name, long* processId) {
    const size_t mark = name.rfind(TemporaryMark);
    if (name.empty() || name[0] != '.' || mark == std::string_view::npos || mark == 0) return false;
    const std::string_view rest = name.substr(mark + TemporaryMark.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || rest.size() - dash - 1 != 8) return false;
    long owner = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, owner);
    if (ec != std::errc() || end != rest.data() + dash || owner <= 0) return false;
    for (const char c : rest.substr(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    if (processId) *processId = owner;
    return true;
}

void CheckReplaceable(const std::string& targetUtf8) {
    (void)Inspect(targetUtf8);
}

FileReplacement::FileReplacement(const std::string& targetUtf8) : shownName_(targetUtf8) {
    const Target target = Inspect(targetUtf8);
    target_ = PathUtf8(target.path);
    const fs::path folder = target.path.parent_path();
    RemoveLeftovers(folder);
    const std::string name = PathUtf8(target.path.filename());
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        const fs::path temporary =
            folder / Utf8Path(TemporaryName(name, seed ^ now ^ (counter.fetch_add(1) * 0x9E3779B9u)));
        // Known before it exists, so that no signal can leave it behind.
#ifdef _WIN32
        ticket_ = LiveTemporaries::Remember(PathUtf8(temporary)); // the wide name has no narrow twin
#else
        ticket_ = LiveTemporaries::Remember(temporary.native());
#endif
        fd_ = OpenNew(temporary);
        if (fd_ >= 0) {
            temporary_ = PathUtf8(temporary);
            break;
        }
        const int error = errno;
        LiveTemporaries::Forget(ticket_);
        ticket_ = -1;
        if (error != EEXIST || attempt == 100) Fail("erstellt", error);
    }
#ifndef _WIN32
    if (target.exists) {
        // The owner first: changing it may clear permission bits.
        if (::fchown(fd_, target.status.st_uid, target.status.st_gid) != 0)
            (void)!::fchown(fd_, uid_t(-1), target.status.st_gid); // a group of this user's, at least
        (void)::fchmod(fd_, target.status.st_mode & 0777);
    }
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
        StartFlush(fd_, written_, static_cast<uint64_t>(written));
        written_ += static_cast<uint64_t>(written);
    }
}

void FileReplacement::Commit() {
    // Only bytes already on the disk take the target's name, so that a crash leaves the old file
    // (or no file) or the whole new one; the folder's flush makes the new name itself last.
    if (FlushToDisk(fd_) != 0) Fail("geschrieben", errno);
    const int fd = fd_;
    fd_ = -1;
    if (CloseFile(fd) != 0) Fail("geschrieben", errno);
    if (const int error = RenameOver(Utf8Path(temporary_), Utf8Path(target_))) Fail("geschrieben", error);
    temporary_.clear();
    LiveTemporaries::Forget(ticket_);
    ticket_ = -1;
    if (const int error = FlushFolder(Utf8Path(target_).parent_path())) Fail("geschrieben", error);
}

void FileReplacement::Fail(const char* what, int errorNumber) const {
    throw WriteError("Datei " + ShownName(shownName_) + " kann nicht " + what + " werden. " +
                         WriteFailureText(errorNumber),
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
    LiveTemporaries::Forget(ticket_);
    ticket_ = -1;
}

} // namespace kiv
