#pragma once

// What the verbs that draw a picture (plot, view) read from their arguments and write alike.
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cli {

// "WxH", each 1 to 16384 pixels; nullopt when it is not that.
struct PictureSize {
    int width = 0, height = 0;
};
std::optional<PictureSize> ParsePictureSize(std::string_view text);
// A name ending in .png, .svg or .pdf, in any case.
bool IsPictureName(const std::string& path);
// A position with one decimal, "." as the decimal point on every system.
void AppendFixed(std::string& out, double value);

} // namespace kiv::cli
