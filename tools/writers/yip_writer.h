// Writes image containers, and reads / writes the PNG files they are made
// from: the core of "hstool yip" and "hstool yap", and the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/yip.h"

namespace hs {

// One frame to store: planes as the container keeps them (8-bit: indices or
// mask values; "YIPF" 24-bit: blue, green, red; "YAPF": alpha, red, green,
// blue), each width * height bytes.
struct YipSourceFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t keyFlag = 0;
    std::vector<uint8_t> planes;
    std::vector<uint8_t> palette;  // 8-bit: 1,024 bytes (blue, green, red, 0); may be empty (zeros)
};

// Builds a whole container: `tag` kYipfTag with bitDepth 8 or 24, or kYapfTag
// (bitDepth written as 32). Each body is packed with EncodeLzss. False with a
// reason for sizes the format or the readers cannot take.
bool BuildYipContainer(uint32_t tag, uint16_t bitDepth, const std::vector<YipSourceFrame>& frames,
                       std::vector<uint8_t>* out, std::string* error);

// A PNG as the tools see it: RGBA8 for every colour type, plus the palette
// and indices when the file is a palette image.
struct PngPicture {
    int32_t width = 0;
    int32_t height = 0;
    bool isPalette = false;
    bool isGrey = false;
    bool hasAlpha = false;              // an alpha channel or transparency chunk
    std::vector<uint8_t> rgba;          // width * height * 4
    std::vector<uint8_t> indices;       // palette images: width * height
    std::vector<uint8_t> paletteRgb;    // palette images: entries * 3
};
bool DecodePngBytes(const std::vector<uint8_t>& bytes, PngPicture* out, std::string* error);
bool ReadPngFile(const std::string& utf8Path, PngPicture* out, std::string* error);

// PNG files for fixtures and "to-png": RGB (3 bytes a pixel), RGBA (4), or a
// palette image (indices and up to 256 RGB entries).
bool EncodePngRgb(int32_t width, int32_t height, const uint8_t* rgb, int channels, std::vector<uint8_t>* out);
bool EncodePngPalette(int32_t width, int32_t height, const uint8_t* indices, const std::vector<uint8_t>& paletteRgb,
                      std::vector<uint8_t>* out);

// Frames made from PNG pictures.
// 24-bit: the RGB of the picture (alpha dropped).
YipSourceFrame FrameFromPngRgb(const PngPicture& png);
// 8-bit palette frame: the picture's indices and palette (palette images only).
YipSourceFrame FrameFromPngPalette(const PngPicture& png);
// 8-bit mask: the alpha channel when the picture has one, else its brightness
// (grey value, or (299 R + 587 G + 114 B) / 1000); the palette is a grey ramp.
YipSourceFrame MaskFrameFromPng(const PngPicture& png);
// "YAPF" frame: alpha, red, green, blue.
YipSourceFrame YapfFrameFromPng(const PngPicture& png);

}  // namespace hs
