/*
 * Clamps 64-bit positions into 32-bit rectangles and creates zero-filled pixel surfaces, returning
 * null for a refused size or format.
 */
#include "platform/surface.h"

#include <algorithm>

#include "platform/work_meter.h"

namespace hs {

int32_t FarClamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kFarEdge, kFarEdge)); }

Rect PlacedRect(int64_t x, int64_t y, int64_t width, int64_t height) {
    // Each edge is clamped after the 64-bit sum, so a rectangle wholly beyond kFarEdge collapses
    // to zero width or height.
    return Rect{FarClamp(x), FarClamp(y), FarClamp(x + width), FarClamp(y + height)};
}

std::unique_ptr<Surface> CreateSurface(int32_t width, int32_t height, const PixelFormatInfo& format) {
    const int32_t bpp = BytesPerPixel(format);
    if (bpp == 0 || width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return nullptr;
    auto s = std::make_unique<Surface>();
    s->width = width;
    s->height = height;
    s->pitch = SurfacePitch(width, bpp);
    s->format = format;
    // Both factors are widened first, so the product is not formed in 32 bits.
    s->pixels.assign(size_t(s->pitch) * size_t(height), 0);
    AddWork(s->pixels.size());
    return s;
}

}  // namespace hs
