/*
 * Derives shifts, losses and stored masks from a layout's channel masks, and supplies those masks
 * for the layouts known by name.
 */
#include "platform/pixel_format.h"

#include <bit>

namespace hs {

bool MakePixelFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, int32_t depth,
                     PixelFormatInfo& info) {
    // The result is built in a separate copy and handed over at the end, so a refused call leaves
    // the caller a zeroed record.
    info = PixelFormatInfo{};
    if (depth != 16 && depth != 24 && depth != 32) return false;
    if (redMask == 0 || greenMask == 0 || blueMask == 0) return false;
    PixelFormatInfo f;
    f.depth = depth;
    f.redShift = uint8_t(std::countr_zero(redMask));
    f.greenShift = uint8_t(std::countr_zero(greenMask));
    f.blueShift = uint8_t(std::countr_zero(blueMask));
    if (depth == 16) {
        if ((redMask | greenMask | blueMask) > 0xFFFFu) return false;
        // Repeats the mask in both halves: 0xF800 becomes 0xF800F800. The range check above keeps
        // the product within 32 bits.
        f.redMask = redMask * 0x10001u;
        f.greenMask = greenMask * 0x10001u;
        f.blueMask = blueMask * 0x10001u;
        // 0xF800 >> 11 is 31, five bits, so 3 are lost; 0x07E0 >> 5 is 63, so 2 are.
        f.redLoss = (redMask >> f.redShift) == 31 ? 3 : 2;
        f.greenLoss = (greenMask >> f.greenShift) == 31 ? 3 : 2;
        f.blueLoss = (blueMask >> f.blueShift) == 31 ? 3 : 2;
    } else {
        f.redMask = redMask;
        f.greenMask = greenMask;
        f.blueMask = blueMask;
    }
    info = f;
    return true;
}

PixelFormatInfo PixelFormatFor(PixelLayout layout) {
    PixelFormatInfo f;
    switch (layout) {
    case PixelLayout::Xrgb8888: MakePixelFormat(0xFF0000, 0xFF00, 0xFF, 32, f); break;
    case PixelLayout::Rgb565: MakePixelFormat(0xF800, 0x07E0, 0x001F, 16, f); break;
    case PixelLayout::Rgb555: MakePixelFormat(0x7C00, 0x03E0, 0x001F, 16, f); break;
    case PixelLayout::Rgb888: MakePixelFormat(0xFF0000, 0xFF00, 0xFF, 24, f); break;
    }
    return f;
}

}  // namespace hs
