// Two decorations laid over the screen image after the scene: the frame
// overlay (black letterbox bars, or the "sepfrm" or "tvfrm" framing picture)
// that fades in or out with the next screen transition, and up to six green
// crosshairs the script shows, glides and hides.
#pragma once

#include <cstdint>

#include "state/frame_overlay_records.h"

namespace hs {

// The letterbox bars and the tv frame's four bands (right and bottom excluded).
inline constexpr Rect kLetterboxBars[2] = {{0, 0, 800, 87}, {0, 513, 800, 600}};
inline constexpr Rect kTvFrameBands[4] = {{0, 0, 800, 38}, {0, 528, 800, 600}, {0, 38, 18, 528}, {782, 38, 800, 528}};

// ---- The frame overlay -------------------------------------------------------

// Chooses the overlay of `kind` (outside 0..3: none) and arms its fade for
// the next transition. 1, or 0 when its picture or mask cannot be loaded
// (no overlay then).
int32_t SetFrameOverlay(int32_t kind);
// Draws the overlay onto slot 1, its fade advanced by `elapsedMs` mod 120.
// 1 while a fade is armed or runs (the window is laid again over it).
int32_t DrawFrameOverlay(uint32_t elapsedMs);
// A transition starts: an armed fade runs with it over `duration` ms.
void StartFrameOverlayFade(uint32_t duration);
// A running fade takes the transition's new duration.
void SetFrameOverlayFadeDuration(uint32_t duration);
// The overlay's surface and mask given back (at shutdown).
void ReleaseFrameOverlay();

// ---- The crosshairs ----------------------------------------------------------

inline bool IsCrosshairIndex(int32_t n) { return n >= 0 && n < kCrosshairCount; }
// Shown at once at (x, y).
void ShowCrosshair(int32_t n, int32_t x, int32_t y);
// The lines glide from where they stand to the new centre over 200 ms; with
// the ring, the ring (on the new centre) closes in meanwhile.
void MoveCrosshair(int32_t n, Point to);
void MoveCrosshairWithRing(int32_t n, Point to);
// Hidden, its ring off and its glide stopped; the window is laid again.
void HideCrosshair(int32_t n);
// Draws crosshair n onto slot 1: 1 when drawn, 0 when it is hidden.
int32_t DrawCrosshair(int32_t n);
// Its glide advanced by the frame's time.
void AdvanceCrosshair(int32_t n, uint32_t elapsedMs);

}  // namespace hs
