// The PNG picture that replaces frame 1 of a container: an 8-bit RGB PNG of
// the same stem in the same archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hs {

struct PngImage {
    int32_t error = -1;  // 0 ok, -1 no file, -2 library structures, -3 not 8-bit RGB, -4 no memory
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    int32_t stride = 0;  // ((width * 24 + 31) / 32) * 4
    std::vector<uint8_t> pixels;  // stride * height, rows bottom-up, blue, green, red
};

// Opens "name" from the archive in the working folder (null folder); a null
// or empty archive reads a loose file.
PngImage OpenPngImage(const char* archive, const char* name, bool headerOnly);
// The same over bytes already read.
PngImage ReadPngImage(const uint8_t* data, size_t size, bool headerOnly);
// Three planes (blue, green, red), rows top to bottom; `planes` holds
// width * height * 3 bytes.
void SplitPngPlanes(const PngImage& png, uint8_t* planes);
void ClosePngImage(PngImage& png);

// "<stem>.png" for a picture name: the stem is the name up to its last dot
// (all of it when there is none).
std::string PngNameForPicture(const std::string& name);

}  // namespace hs
