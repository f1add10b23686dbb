/*
 * Dims part of an 8-bit alpha plane in place while keeping the old bytes, and thickens glyph
 * coverage into an outline plane. Both scaling functions go through Save, which first puts back
 * what the backup still holds, then copies the cut rectangle; they then scale just that area.
 * RestoreAlphaRect, the backup's destructor or a move assignment onto it writes the bytes back, so
 * the plane must outlive a backup that still holds some. DilateGlyphMask shares none of this
 * state.
 */
#include "platform/alpha_plane.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hs {
namespace {

// The rectangle cut to a plane of `rows` rows of `stride` bytes.
Rect CutToPlane(const Rect& r, int32_t stride, int32_t rows) {
    // With a stride of 4, columns -3 to 5 become 0 to 4. A rectangle wholly outside would come out
    // inverted, so it is turned into a plain empty one.
    Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, stride), std::min(r.bottom, rows)};
    if (c.Empty()) return Rect{};
    return c;
}

// Saves the cut rectangle into the backup (after putting back whatever the
// backup still held). False when nothing could be saved.
bool Save(const Rect& rect, AlphaPlaneBackup& backup, uint8_t* plane, int32_t stride, int32_t rows) {
    // This must come before the fields below change, since it needs the old plane, stride and
    // rectangle. It also keeps already dimmed bytes from being saved as the originals when the
    // same area is scaled twice.
    RestoreAlphaRect(backup);
    backup.stride = stride;
    backup.plane = plane;
    backup.rect = Rect{};
    if (!plane || stride <= 0 || rows <= 0) return false;
    const Rect cut = CutToPlane(rect, stride, rows);
    if (cut.Empty()) return false;
    const size_t w = size_t(cut.Width()), h = size_t(cut.Height());
    // A failed allocation leaves the rectangle empty and the plane untouched, because callers
    // scale only after a successful save.
    backup.savedBytes.reset(new (std::nothrow) uint8_t[w * h]);
    if (!backup.savedBytes) return false;
    backup.rect = cut;
    for (size_t y = 0; y < h; ++y)
        std::memcpy(backup.savedBytes.get() + y * w, plane + (size_t(cut.top) + y) * size_t(stride) + size_t(cut.left),
                    w);
    return true;
}

// A factor of 256 keeps v, and 128 turns 200 into 100. The cap matters for factors above 256.
inline uint8_t Scaled(uint32_t factor, uint8_t v) { return uint8_t(std::min<uint32_t>((factor * v) >> 8, 255)); }

}  // namespace

AlphaPlaneBackup::AlphaPlaneBackup(AlphaPlaneBackup&& other) noexcept
    : rect(other.rect), stride(other.stride), savedBytes(std::move(other.savedBytes)), plane(other.plane) {
    // The moved-from backup has lost its bytes too, so its destructor writes nothing.
    other.plane = nullptr;
}

AlphaPlaneBackup& AlphaPlaneBackup::operator=(AlphaPlaneBackup&& other) noexcept {
    if (this != &other) {
        // The bytes held so far go back to their own plane before they are replaced.
        RestoreAlphaRect(*this);
        rect = other.rect;
        stride = other.stride;
        savedBytes = std::move(other.savedBytes);
        plane = other.plane;
        other.plane = nullptr;
    }
    return *this;
}

AlphaPlaneBackup::~AlphaPlaneBackup() { RestoreAlphaRect(*this); }

AlphaPlaneBackup& ScaleAlphaRect(const Rect& rect, AlphaPlaneBackup& backup, uint16_t factor, uint8_t* plane,
                                 int32_t stride, int32_t rows) {
    if (!Save(rect, backup, plane, stride, rows)) return backup;
    const Rect& r = backup.rect;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = plane + size_t(y) * size_t(stride);
        for (int32_t x = r.left; x < r.right; ++x) p[x] = Scaled(factor, p[x]);
    }
    return backup;
}

AlphaPlaneBackup& ScaleAlphaRectGradient(const Rect& rect, AlphaPlaneBackup& backup, uint16_t factor1,
                                         uint8_t* plane, int32_t stride, int32_t direction, uint16_t factor2,
                                         int32_t rows) {
    // The ramp belongs to the whole rectangle, even where it is cut.
    const int64_t w = int64_t(rect.right) - rect.left;
    // Stops a zero or negative width before it becomes the divisor of the step.
    if (w <= 0) {
        RestoreAlphaRect(backup);
        return backup;
    }
    if (!Save(rect, backup, plane, stride, rows)) return backup;
    const int64_t f1 = std::min<int64_t>(factor1, 256), f2 = std::min<int64_t>(factor2, 256);
    const int64_t lo = std::min(f1, f2), hi = std::max(f1, f2);
    // The division drops the remainder: factors 0 and 256 over 100 columns give a step of 2, so
    // the ramp ends at 198. A width greater than the difference gives a step of 0 and a flat
    // result.
    const int64_t step = (hi - lo) / w;
    const Rect& r = backup.rect;
    for (int32_t x = r.left; x < r.right; ++x) {
        int64_t factor = lo;
        if (direction == 0) factor = lo + step * (int64_t(x) - rect.left);
        else if (direction == 1) factor = lo + step * (int64_t(rect.right) - 1 - x);
        // Even two factors of 256 dim slightly here: 200 becomes 199.
        factor = std::min<int64_t>(factor, 255);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint8_t& v = plane[size_t(y) * size_t(stride) + size_t(x)];
            v = Scaled(uint32_t(factor), v);
        }
    }
    return backup;
}

int32_t RestoreAlphaRect(AlphaPlaneBackup& backup) {
    // The saved bytes are the sign that something is pending, so a second call does nothing.
    if (!backup.savedBytes) return 0;
    const Rect& r = backup.rect;
    if (backup.plane) {
        const size_t w = size_t(r.Width());
        for (int32_t y = r.top; y < r.bottom; ++y)
            std::memcpy(backup.plane + size_t(y) * size_t(backup.stride) + size_t(r.left),
                        backup.savedBytes.get() + size_t(y - r.top) * w, w);
    }
    backup.savedBytes.reset();
    return 1;
}

int32_t DilateGlyphMask(int32_t destStride, uint8_t* dest, const uint8_t* glyph, int32_t offset, int32_t destRows,
                        int32_t width, int32_t height) {
    if (!dest || !glyph || destStride <= 0 || destRows <= 0 || width <= 0 || height <= 0) return 1;
    const int64_t glyphPitch = (int64_t(width) + 3) & ~int64_t(3);
    for (int64_t gy = 0; gy < height; ++gy) {
        const uint8_t* src = glyph + gy * glyphPitch;
        // Floor division, so positions before the plane land in negative
        // rows; afterwards the position only moves on by one a pixel.
        const int64_t start = int64_t(offset) + gy * destStride;
        // With a stride of 10, a start of -3 gives row 0 and column -3, corrected to row -1 and
        // column 7.
        int64_t row = start / destStride, col = start % destStride;
        if (col < 0) col += destStride, row -= 1;
        for (int64_t gx = 0; gx < width; ++gx) {
            const uint8_t c = src[gx];
            // A pixel one row above or below the plane still counts, as its 3x3 block reaches the
            // edge row.
            if (c != 0 && row >= -1 && row <= destRows) {
                const uint8_t d = c >= 64 ? 255 : uint8_t(4 * c);
                const int64_t y0 = std::max<int64_t>(row - 1, 0), y1 = std::min<int64_t>(row + 1, destRows - 1);
                const int64_t x0 = std::max<int64_t>(col - 1, 0), x1 = std::min<int64_t>(col + 1, destStride - 1);
                for (int64_t y = y0; y <= y1; ++y) {
                    uint8_t* line = dest + y * destStride;
                    // Taking the maximum makes the order of overlapping blocks irrelevant, and
                    // bytes already in the plane are never lowered.
                    for (int64_t x = x0; x <= x1; ++x) line[x] = std::max(line[x], d);
                }
            }
            if (++col == destStride) col = 0, ++row;
        }
    }
    return 1;
}

}  // namespace hs
