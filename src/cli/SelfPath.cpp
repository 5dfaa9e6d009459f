/*
 * Finds the folder of the running executable and runs a program beside it in this one's place. On
 * Windows the child is spawned with each argument quoted and waited for, and its exit code is
 * returned. Elsewhere execv replaces this process, so the child's exit code reaches the caller
 * directly. A failure to start is reported on stderr with ExitUsage.
 */
#include "SelfPath.h"

#include "Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kiv::cli {
namespace {

#ifdef _WIN32
// One argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a quote
// doubled and the quote escaped.
std::wstring Quoted(const std::wstring& arg) {
    // Backslashes are held back until the next character shows whether they precede a quote. For
    // one backslash before a quote, 2*1+1 = 3 are written before the quote; before any other
    // character they stay as they are.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}
#endif

} // namespace

std::filesystem::path ExecutableDir() {
#ifdef _WIN32
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0) return {};
        // A length equal to the buffer means the name was cut off, so the buffer doubles and the
        // call repeats.
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
#else
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
#endif
}

std::string ProgramFileName(const std::string& name) {
#ifdef _WIN32
    return name + ".exe";
#else
    return name;
#endif
}

int HandOverToSibling(const std::string& name, const std::string& verb, const Args& args) {
    const std::filesystem::path program = ExecutableDir() / Utf8Path(ProgramFileName(name));
    // Flushed first, because execv discards this process's unflushed output and the child's output
    // would otherwise come before it.
    std::cout.flush();
#ifdef _WIN32
    std::vector<std::wstring> wide{program.wstring(), Utf8Path(verb).wstring()};
    for (const std::string& arg : args)
        wide.push_back(Utf8Path(arg).wstring());
    std::vector<std::wstring> quoted;
    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : wide)
        quoted.push_back(Quoted(arg));
    for (const std::wstring& arg : quoted)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const intptr_t exitCode = ::_wspawnv(_P_WAIT, wide[0].c_str(), argv.data());
    if (exitCode != -1) return int(exitCode);
#else
    std::vector<std::string> all{program.string(), verb};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
#endif
    // Reached only when the child could not be started, since execv returns only on failure.
    std::cerr << "kivviewer-cli: cannot start " << PathUtf8(program) << ": " << std::strerror(errno) << '\n';
    return ExitUsage;
}

} // namespace kiv::cli
