#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv {

// Paths travel through the program as UTF-8 text. On Windows a narrow std::filesystem::path would
// read and write the ANSI code page instead, so every conversion goes through these two.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string PathUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace kiv
