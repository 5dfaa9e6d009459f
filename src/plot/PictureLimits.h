#pragma once

#include <cstdint>
#include <string>

namespace kiv {

// The largest picture the viewer draws, checked before anything is made: each side 1 to 16384
// pixels and at most 8192 x 8192 pixels in all (256 MB as 32-bit pixels).
constexpr int MaxPictureSide = 16384;
constexpr int64_t MaxPicturePixels = int64_t(8192) * 8192;

constexpr bool PictureFits(int width, int height) {
    return width >= 1 && height >= 1 && width <= MaxPictureSide && height <= MaxPictureSide &&
           int64_t(width) * height <= MaxPicturePixels;
}

// Why a picture of that size is not drawn, in German.
inline std::string PictureTooLarge(int width, int height) {
    return "Ein Bild von " + std::to_string(width) + "x" + std::to_string(height) +
           " Pixeln ist zu groß (höchstens " + std::to_string(MaxPicturePixels) + " Pixel, etwa 8192x8192).";
}

} // namespace kiv
