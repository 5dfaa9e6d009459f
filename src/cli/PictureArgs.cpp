#include "PictureArgs.h"

#include <algorithm>
#include <charconv>
#include <cctype>

namespace kiv::cli {
namespace {

std::optional<int> Dimension(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 16384) return std::nullopt;
    return value;
}

} // namespace

std::optional<PictureSize> ParsePictureSize(std::string_view text) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = Dimension(text.substr(0, x)), height = Dimension(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return PictureSize{*width, *height};
}

bool IsPictureName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string suffix = path.substr(dot);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == ".png" || suffix == ".svg" || suffix == ".pdf";
}

void AppendFixed(std::string& out, double value) {
    char text[400];
    const auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    out.append(text, done.ptr);
}

} // namespace kiv::cli
