// Windows: the file version comes from the executable's version resource, through the system's
// version calls, and failures carry the system's own text for the last error.
#include "FileVersion.h"

#include <filesystem>
#include <string_view>
#include <vector>
#include <windows.h>

namespace kiv {
namespace {

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::wstring WidePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// The system's text for an error code, in the user's language, without its closing period and line
// break (the message puts its own around it).
std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring_view view(text, length);
    while (!view.empty() && (view.back() <= L' ' || view.back() == L'.'))
        view.remove_suffix(1);
    std::string result = Utf8(view);
    ::LocalFree(text);
    return result;
}

[[noreturn]] void ThrowLastError() {
    throw SystemError(int(::GetLastError()));
}

} // namespace

std::string SystemErrorMessage(int code) {
    if (code == 0) return "Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen";
    return "Systemfehler.  Code: " + std::to_string(code) + ".\r\n" + SystemText(DWORD(code));
}

FileVersion ReadFileVersion(const std::string& fileName) {
    const std::wstring name = WidePath(fileName);
    DWORD handle = 0;
    ::SetLastError(0);
    const DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &handle);
    if (size == 0) ThrowLastError();
    std::vector<unsigned char> info(size);
    if (!::GetFileVersionInfoW(name.c_str(), handle, size, info.data())) ThrowLastError();
    void* root = nullptr;
    UINT rootSize = 0;
    ::SetLastError(0);
    if (!::VerQueryValueW(info.data(), L"\\", &root, &rootSize) || !root ||
        rootSize < sizeof(VS_FIXEDFILEINFO))
        ThrowLastError();
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    return {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
            LOWORD(fixed->dwFileVersionLS)};
}

} // namespace kiv
