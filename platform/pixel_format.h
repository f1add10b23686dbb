// The description of a pixel layout that every pixel routine works from, and
// the conversions between 8-bit channels and pixels of that layout.
#pragma once

#include <cstdint>

namespace hs {

// Channel masks, shifts and losses of one pixel layout. At 16 bits per pixel
// each mask stands in both 16-bit halves of the word (mask * 0x10001), so that
// two pixels held in one 32-bit word are masked at once; use SingleMask() for
// one pixel.
struct PixelFormatInfo {
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint8_t blueLoss = 0;   // low bits of an 8-bit value the layout drops
    uint8_t greenLoss = 0;
    uint8_t redLoss = 0;
    uint8_t blueShift = 0;  // position of the channel's lowest bit
    uint8_t greenShift = 0;
    uint8_t redShift = 0;
    // Bits per pixel of the layout: 16, 24 or 32 (0 while not filled in).
    int32_t depth = 0;
};

// The layouts the engine knows. Xrgb8888 is what the display reports; the
// 16-bit layouts are reached by 16-bit textures and are kept for the kernels.
enum class PixelLayout : int32_t {
    Xrgb8888 = 0,  // 32 bits, masks FF0000 / FF00 / FF
    Rgb565 = 1,    // 16 bits, masks F800 / 07E0 / 001F
    Rgb555 = 2,    // 16 bits, masks 7C00 / 03E0 / 001F
    Rgb888 = 3,    // 24 bits packed, blue byte first
};

// Fills a PixelFormatInfo from single-pixel channel masks and a depth: shifts
// are the masks' trailing zero bits; at 16 bits per pixel the masks are stored
// doubled and each loss is 3 for a 5-bit channel and 2 otherwise; at other
// depths the losses are 0. Returns false (and leaves `info` zeroed) for a
// depth other than 16, 24 or 32 or a zero mask.
bool MakePixelFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, int32_t depth,
                     PixelFormatInfo& info);
PixelFormatInfo PixelFormatFor(PixelLayout layout);

inline int32_t BytesPerPixel(int32_t depth) { return depth == 16 ? 2 : depth == 24 ? 3 : depth == 32 ? 4 : 0; }
inline int32_t BytesPerPixel(const PixelFormatInfo& f) { return BytesPerPixel(f.depth); }

// The mask of one pixel (the low half of a doubled 16-bit mask).
inline uint32_t SingleMask(const PixelFormatInfo& f, uint32_t mask) {
    return f.depth == 16 ? (mask & 0xFFFFu) : mask;
}

// 8-bit channels to a pixel: (v >> loss) << shift for each channel.
inline uint32_t PackRgb(const PixelFormatInfo& f, uint32_t r, uint32_t g, uint32_t b) {
    return ((b & 0xFFu) >> f.blueLoss) << f.blueShift | ((g & 0xFFu) >> f.greenLoss) << f.greenShift |
           ((r & 0xFFu) >> f.redLoss) << f.redShift;
}

// A fill colour 0x00BBGGRR (red in the low byte) to a pixel.
inline uint32_t ColourToPixel(const PixelFormatInfo& f, uint32_t bbggrr) {
    return PackRgb(f, bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

// A pixel to 8-bit channels: ((pixel & mask) >> shift) << loss.
inline void PixelToRgb(const PixelFormatInfo& f, uint32_t pixel, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(((pixel & SingleMask(f, f.redMask)) >> f.redShift) << f.redLoss);
    g = uint8_t(((pixel & SingleMask(f, f.greenMask)) >> f.greenShift) << f.greenLoss);
    b = uint8_t(((pixel & SingleMask(f, f.blueMask)) >> f.blueShift) << f.blueLoss);
}

// The RGB bits of a pixel (anything else, such as the X byte or the unused
// top bit at 5-5-5, cleared): what colour-key comparisons look at.
inline uint32_t RgbBits(const PixelFormatInfo& f, uint32_t pixel) {
    return pixel & SingleMask(f, f.redMask | f.greenMask | f.blueMask);
}

// Reads / writes one pixel at `p` in the layout's byte order (little-endian;
// 24 bits: the low three bytes, lowest first).
inline uint32_t LoadPixel(const PixelFormatInfo& f, const uint8_t* p) {
    switch (f.depth) {
    case 16: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 24: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    case 32: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    default: return 0;
    }
}
inline void StorePixel(const PixelFormatInfo& f, uint8_t* p, uint32_t v) {
    switch (f.depth) {
    case 32: p[3] = uint8_t(v >> 24); [[fallthrough]];
    case 24: p[2] = uint8_t(v >> 16); [[fallthrough]];
    case 16: p[1] = uint8_t(v >> 8); p[0] = uint8_t(v); break;
    default: break;
    }
}

}  // namespace hs
