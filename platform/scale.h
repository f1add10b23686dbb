// Scaling one rectangle of a surface into a rectangle of another, and the blur
// and sharpen filters the scene applies to layers.
#pragma once

#include <cstdint>

#include "platform/surface_slots.h"

namespace hs {

// Copies `src` of srcSurface into `dest` of destSurface at any size. With
// ownCode 0 at 32 bits per pixel through OpenCV (bicubic when both sides grow,
// area otherwise; smooth unused); else the program's own 14-bit fixed-point
// scaler, box-averaging when shrinking and bilinear with `smooth`. Alpha planes
// are laid out like their surfaces; give both or neither.
// Result 1 done (also when the destination lies wholly outside its surface,
// where nothing is drawn); 0 when a surface is missing, the layouts differ, a
// rectangle is empty, the source rectangle reaches outside its surface, only a
// source alpha plane is given, or OpenCV fails. The destination is cut at its
// surface's edges, keeping the mapping of the whole rectangle.
int32_t ScaleBlit(const Rect& src, Surface* destSurface, Surface* srcSurface, const Rect& dest, uint8_t* destAlpha,
                  const uint8_t* srcAlpha, int32_t smooth, int32_t ownCode);

// ScaleBlit between slots with ownCode 0 (note the argument order).
int32_t ScaleBlitSlots(int32_t smooth, const uint8_t* srcAlpha, int32_t destSlot, int32_t srcSlot, const Rect& dest,
                       const Rect& src, uint8_t* destAlpha);

// n passes of the 3x3 filter at 16/24 bits per pixel; one OpenCV pass of
// aperture 2n + 3 (blur) or strength n (sharpen) at 32. The alpha plane (or
// null) is laid out like the slot. 1 / 0 (empty slot, under 3 rows on the own
// path, a blur at 32 bits whose n leaves no aperture, OpenCV failure).
int32_t BlurSlot(int32_t slot, uint8_t* alpha, int32_t n);
int32_t SharpenSlot(int32_t slot, uint8_t* alpha, int32_t n);

// The layer filter table: 0 sharpen, 1 blur.
using SlotFilter = int32_t (*)(int32_t slot, uint8_t* alpha, int32_t n);
constexpr int32_t kSlotFilterCount = 2;
extern const SlotFilter kSlotFilters[kSlotFilterCount];

// The bilinear step of the own scaler, exposed for the rotation code and tests:
// p00 + fx (p10 - p00) + fy (p01 - p00) + fx fy (p00 - p10 - p01 + p11).
// With `sse` it interpolates along x, then y, in single precision and rounds to
// nearest (ties to even), clamped to 0..255; without it computes in extended
// precision and truncates.
uint32_t BilinearChannel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy, bool sse);

}  // namespace hs
