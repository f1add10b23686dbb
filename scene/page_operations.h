// The page operations the transition runner builds its kinds from (and the
// full-screen effects borrow): mosaic, zoom-fade, rule threshold, rule zoom,
// rotation, the two push-scrolls, the row jitter and the row or column wave.
// Each takes slot numbers and returns 1 when it drew, 0 when a surface it
// needs is missing or does not match the others (nothing is drawn then).
#pragma once

#include <cstdint>

#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"

namespace hs {

inline constexpr int32_t kMosaicLevels = 18;
inline constexpr int32_t kZoomSteps = 32;

// Level 0 copies `plain` whole onto dest, 18 copies `source` whole; levels 1
// to 17 fill cells of 12, 16, ... 48, ... 8 pixels with the colour of the
// source pixel at each cell's top-left corner. Levels above 18 count as 18.
int32_t MosaicPage(int32_t dest, int32_t source, int32_t plain, int32_t level);
// The new page zoomed out of its centre into slot 2040 and faded in over the
// old one into slot 1 (8 levels a step). The empty crop of step 0 fails: the
// old page is copied instead and 0 returned.
int32_t ZoomFadePage(int32_t newPage, int32_t oldPage, int32_t step);
// Slot 1 takes the new page where the rule byte is below (direction 0) or
// above (direction 1) the threshold, else the old page. Nothing without an
// 800 x 600 rule plane.
int32_t RuleThresholdPage(const MaskPlane* rule, int32_t newPage, int32_t oldPage, int32_t threshold,
                          int32_t direction);
// The zoomed crop of `first` (zooming out for direction 0, in for 1) faded
// towards `second` in slot 2040, then `first` through the rule plane over it
// into slot 1. The empty crop copies `second` whole into slot 1 and returns 0.
int32_t RuleZoomPage(int32_t first, int32_t second, int32_t step, const MaskPlane* rule, int32_t direction);
// The source turned by `angle` degrees about the centre in 10-bit fixed
// point; with `wrap` a coordinate outside comes back once by the size, else
// (and when still outside) the pixel is black.
int32_t RotatePage(int32_t dest, int32_t source, int32_t angle, int32_t wrap);
// What RotatePage of `source` by each of `count` angles into a work surface,
// each followed by BlendPages(dest, dest, work, alpha), leaves in dest, drawn
// row by row without the work surface (a whole turn blends the source as it
// stands). 0 when dest is the source.
int32_t BlendTurnsOfPage(int32_t dest, int32_t source, const int32_t* angles, int32_t count, int32_t alpha,
                         int32_t wrap);
// BlendPages(dest, a turned by angleA, b turned by angleB, alpha), the turns
// as RotatePage makes them, without work surfaces. 0 when dest is a or b.
int32_t BlendTurnedPages(int32_t dest, int32_t a, int32_t angleA, int32_t b, int32_t angleB, int32_t wrap,
                         int32_t alpha);
// What BlendTurnedPages into a work surface followed by WaveRows(dest, that
// work surface, rows, amplitude, phase) leaves in dest, without the work
// surface. 0 when dest is a or b, or without the display device.
int32_t WaveTurnedPages(int32_t dest, int32_t a, int32_t angleA, int32_t b, int32_t angleB, int32_t wrap,
                        int32_t alpha, int32_t amplitude, int32_t phase);
// Slot 1 shows `leaving` moved left (up) by `offset` columns (rows) and the
// first `offset` columns (rows) of `entering` after it.
int32_t PushScrollHorizontal(int32_t offset, int32_t entering, int32_t leaving);
int32_t PushScrollVertical(int32_t offset, int32_t entering, int32_t leaving);
// dest = blend(old, new, amount), then every row moved sideways by a random
// amount that grows towards the middle of the fade (one draw per row, top
// first). Amount 0 draws nothing; above 255 counts as 255.
int32_t JitterRows(int32_t amount, int32_t dest, int32_t newPage, int32_t oldPage);
// Each row (or, with `columns`, each column) of the source stretched into the
// part of the destination a sine of two periods over the screen leaves it:
// h = trunc(sin((phase + y) * 4 pi / H) * amplitude) mod W. Amplitude 0 copies.
int32_t WaveRows(int32_t dest, int32_t source, int32_t columns, int32_t amplitude, int32_t phase);
// WaveRows(between, source, columns, columnAmplitude, phase) and then
// WaveRows(dest, between, rows, rowAmplitude, phase) in one pass. 0 (nothing
// drawn) when two of the three are one surface or a surface is missing.
// With `onDemand` given, `ready(context, n)` is called before the waves read
// a row of the source below n or write a row of the destination below n, n
// growing to the source's height: a source made from the destination is
// made a band at a time, while it is still in the cache.
struct RowsOnDemand {
    void (*ready)(void* context, int32_t rows);
    void* context;
};
int32_t WaveColumnsThenRows(int32_t dest, int32_t between, int32_t source, int32_t columnAmplitude,
                            int32_t rowAmplitude, int32_t phase, const RowsOnDemand* onDemand = nullptr);

// The crop whose left and right insets are (W div 64) * r and whose top and
// bottom insets are trunc(H * r / 64): the zoom of the zooming kinds.
Rect ZoomCrop(int32_t width, int32_t height, int32_t r);
// A stretching copy, nearest pixel (the blitter's own stretch): `srcRect`
// (inside src) onto `destRect`, which is cut at dest's edges keeping the
// mapping. False for an empty or outside source rectangle, an empty
// destination rectangle or differing layouts.
bool StretchSurfaceRect(Surface& dest, const Rect& destRect, const Surface& src, const Rect& srcRect);
// dest = A + (B - A) * alpha / 256 over whole equal surfaces (the blend
// routine's rule; alpha above 255 counts as 255). Additive: min(255, A + B * alpha / 256).
// With a mask the factor comes from it per pixel (v -> v + 1, 0 stays 0).
int32_t BlendPages(int32_t dest, int32_t a, int32_t b, int32_t alpha);
int32_t AddPages(int32_t dest, int32_t a, int32_t b, int32_t alpha);
int32_t MaskPages(int32_t dest, int32_t a, int32_t b, const uint8_t* mask, bool additive);
// The whole of `source` onto `dest` when both are the same size and layout.
bool CopyPage(int32_t dest, int32_t source);

}  // namespace hs
