// Whole-picture operations on slots: the save thumbnail, inversion, tones,
// rotation with zoom, vertical gradients and translucent rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface_slots.h"

namespace hs {

// The save thumbnail of slot 1: (W / 8) x (H / 8) pixels as three planes,
// blue, then green, then red, each row by row (100 x 75 x 3 = 22,500 bytes for
// the 800 x 600 screen image). 1 with `out` filled, 0 with `out` empty.
int32_t CaptureThumbnail(std::vector<uint8_t>& out);
constexpr int32_t kThumbnailWidth = 100;
constexpr int32_t kThumbnailHeight = 75;

// Complements every byte of the rectangle. The rectangle is clamped to the
// 800 x 600 screen and to the slot, and written back. 1 / 0 (empty slot or
// nothing left).
int32_t InvertSlotRect(Rect& rect, int32_t slot);

// Tone modes of ToneSlotRect.
constexpr int32_t kToneGrey = 0;
constexpr int32_t kToneSepia = 1;
constexpr int32_t kToneFalseColour = 2;
// Grey, sepia or false colour over the rectangle, clamped as InvertSlotRect.
int32_t ToneSlotRect(int32_t slot, Rect& rect, int32_t mode);
// The tone of one 8-bit colour (what ToneSlotRect does per pixel).
void ToneColour(int32_t mode, uint8_t& r, uint8_t& g, uint8_t& b);

// Fills destRect of slot dest with slot src turned by `angle` degrees and scaled
// by `zoom`, so that source point (sx, sy) lands on (dx, dy) of the rectangle
// (whose top-left is (0, 0)). Outside the source: black, alpha 0. OpenCV at 32
// bits per pixel, 10-bit fixed point otherwise. Alpha planes are laid out like
// their surfaces. The rectangle is cut at the slot's edges. 1 / 0 (missing
// slot, layouts differ, zoom not above 0 or not finite, OpenCV failure); an
// empty rectangle draws nothing and gives 1.
int32_t RotateZoomSlot(const Rect& destRect, int32_t dest, int32_t src, uint8_t* destAlpha, const uint8_t* srcAlpha,
                       int32_t smooth, double zoom, double angle, double dx, double dy, double sx, double sy);

// A vertical two-colour gradient; colours are words 0x00RRGGBB (blue in the
// low byte; the top byte is not read). Cut at the slot's edges. 1 / 0 (empty
// slot, height 0); a negative height fills no rows and gives 1.
int32_t FillGradientRect(uint32_t top, const Rect& rect, int32_t slot, uint32_t bottom);

// Lays a colour of 4-bit channels (0..15, x 17) over the rectangle of a slot at
// opacity x 17, through the temporary slot 2005. 1 / 0 (empty slot, the work
// slot cannot be made).
int32_t FillTranslucentRect(const Rect& rect, int32_t opacity, int32_t slot, int32_t red, int32_t green,
                            int32_t blue);

// One pixel at `pixel` to 8-bit channels, by the device's pixel format: at 16
// bits widened by the losses, at 24 bits three bytes lowest first, at 32 the
// word's channels. Other depths write nothing.
void UnpackPixel(int32_t depth, const uint8_t* pixel, uint8_t* blue, uint8_t* green, uint8_t* red);

}  // namespace hs
