// Dimming a rectangle of an 8-bit alpha plane for one drawing operation and
// putting it back, and the outline plane of edged text.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/surface_slots.h"

namespace hs {

// The saved bytes of one rectangle of a plane. Restores them when it ends
// (RestoreAlphaRect, or its destructor); moves, never copies.
class AlphaPlaneBackup {
public:
    AlphaPlaneBackup() = default;
    AlphaPlaneBackup(const AlphaPlaneBackup&) = delete;
    AlphaPlaneBackup& operator=(const AlphaPlaneBackup&) = delete;
    AlphaPlaneBackup(AlphaPlaneBackup&& other) noexcept;
    AlphaPlaneBackup& operator=(AlphaPlaneBackup&& other) noexcept;
    ~AlphaPlaneBackup();

    Rect rect;  // the rectangle actually saved (cut to the plane)
    int32_t stride = 0;
    std::unique_ptr<uint8_t[]> savedBytes;  // rect's bytes row after row; null: nothing saved
    uint8_t* plane = nullptr;
};

// Saves the rectangle of the plane (`rows` rows of `stride` bytes) into the
// backup, then scales each byte v to (factor * v) >> 8, capped at 255.
// The rectangle is cut to the plane; an empty one saves nothing.
AlphaPlaneBackup& ScaleAlphaRect(const Rect& rect, AlphaPlaneBackup& backup, uint16_t factor, uint8_t* plane,
                                 int32_t stride, int32_t rows);
// As ScaleAlphaRect with a horizontal ramp between the two factors (each
// capped at 256), rising from the smaller at the left (direction 0) or the
// right (1); any other direction uses the smaller everywhere.
AlphaPlaneBackup& ScaleAlphaRectGradient(const Rect& rect, AlphaPlaneBackup& backup, uint16_t factor1,
                                         uint8_t* plane, int32_t stride, int32_t direction, uint16_t factor2,
                                         int32_t rows);
// Puts the saved bytes back and frees them; 0 when nothing was saved.
int32_t RestoreAlphaRect(AlphaPlaneBackup& backup);

// Thickens a glyph's coverage (0..64 levels, rows padded to 4 bytes) into the
// outline plane: each nonzero byte c raises the 3x3 block around its position
// to max(itself, c >= 64 ? 255 : 4c), never spilling into a neighbouring row
// or outside the plane. `offset` is the byte of the plane under the glyph's
// top-left pixel. 1.
int32_t DilateGlyphMask(int32_t destStride, uint8_t* dest, const uint8_t* glyph, int32_t offset, int32_t destRows,
                        int32_t width, int32_t height);

}  // namespace hs
