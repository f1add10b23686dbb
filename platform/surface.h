// One in-memory surface in the device's pixel layout, the rectangles and
// points that place pictures on it, and the bounds every sum with a place
// read from a picture or a save is kept within.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pixel_format.h"

namespace hs {

// A rectangle (right and bottom exclusive) and a point, in pixels.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// Largest side of a surface: far beyond any picture of the game, small enough
// that pitch * height never overflows.
constexpr int32_t kMaxSurfaceSide = 16384;

// Places read from pictures and saves may be any 32-bit value. Sums with them
// are worked out in 64 bits and brought within kFarEdge: still outside every
// surface, and small enough that the blits' own clipping sums fit 32 bits.
constexpr int32_t kFarEdge = 1 << 28;
int32_t FarClamp(int64_t v);
// `width` x `height` at (x, y), each edge brought within kFarEdge.
Rect PlacedRect(int64_t x, int64_t y, int64_t width, int64_t height);

// One in-memory surface. Rows are `pitch` bytes apart (a multiple of 16, the
// first row 16-byte aligned); pixels are stored in `format`'s layout, little
// endian. "Locking" is plain access to `pixels`; it cannot fail.
struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    PixelFormatInfo format;
    // Source colour key, a pixel in `format`'s layout: keyed copies skip source
    // pixels whose RGB bits equal it.
    uint32_t colorKey = 0;
    // Set when the surface's content was lost with the device (simulated on
    // Linux, where memory surfaces never lose anything by themselves).
    bool lost = false;
    std::vector<uint8_t> pixels;

    int32_t BytesPerPixel() const { return hs::BytesPerPixel(format); }
    uint8_t* Row(int32_t y) { return pixels.data() + size_t(y) * size_t(pitch); }
    const uint8_t* Row(int32_t y) const { return pixels.data() + size_t(y) * size_t(pitch); }
    uint8_t* At(int32_t x, int32_t y) { return Row(y) + size_t(x) * size_t(BytesPerPixel()); }
    const uint8_t* At(int32_t x, int32_t y) const { return Row(y) + size_t(x) * size_t(BytesPerPixel()); }
    uint32_t GetPixel(int32_t x, int32_t y) const { return LoadPixel(format, At(x, y)); }
    void SetPixel(int32_t x, int32_t y, uint32_t v) { StorePixel(format, At(x, y), v); }
    Rect Bounds() const { return Rect{0, 0, width, height}; }
};

// The bytes from one row of a surface to the next: the row's pixels padded to
// 16, so that every row starts aligned as the first does.
constexpr int32_t SurfacePitch(int32_t width, int32_t bytesPerPixel) { return (width * bytesPerPixel + 15) & ~15; }

// A zero-filled surface; null for a side outside 1..kMaxSurfaceSide or an
// unknown depth in `format`.
std::unique_ptr<Surface> CreateSurface(int32_t width, int32_t height, const PixelFormatInfo& format);

}  // namespace hs
