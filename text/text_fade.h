// Text that does not appear at once: each piece the typewriter draws becomes
// a region that sweeps from transparent to opaque over up to 15 levels at a
// rate that follows the text speed; the novel page fades its text out the
// same way before it is erased. A small block may pulse right after the
// newest text.
#pragma once

#include <cstdint>

#include "platform/surface_slots.h"
#include "state/progress_counter.h"
#include "state/text_fade.h"

namespace hs {

inline constexpr int32_t kFadeLevelQueued = 16;
inline constexpr int32_t kFadeKindIn = 0;
inline constexpr int32_t kFadeKindOut = -1;
inline constexpr int32_t kAppearBlockSlot = 2012;

// Whether text drawn now fades in at all: skipping, a speed above 3 and
// skipped effects show it at once.
bool TextFadesAt(int32_t speed, int32_t skip, int32_t effectsSkipped);
// Queues a region (the rectangle is clipped to the window's 800 x 222, or to
// the screen with `novelClip`). Skipping, a speed above 3 or skipped effects
// queue nothing and finish every region still fading instead. 1 queued or
// finishing; 0 when the table is full or the clipped rectangle is empty.
int32_t AddTextFadeRegion(int32_t speed, const Rect& rect, int32_t skip, int32_t effectsSkipped, int32_t kind,
                          int32_t appear, int32_t cellWidth, int32_t cellHeight, uint32_t colour,
                          int32_t novelClip);
// Lowers the levels by the frame steps that passed, at the latest region's speed.
void StepTextFadeRegions(int32_t steps, uint32_t elapsedMs);
// Composes every region still fading into `target` from `backdrop` and the
// text colours of `colours` through the coverage plane (rows of 800 bytes);
// 1 when a fade-out region finished in this call.
int32_t DrawTextFadeRegions(int32_t target, int32_t backdrop, int32_t colours, uint8_t* plane);
bool IsTextFadeActive();
// A new message: the table empties.
void ClearTextFadeRegions();

// The fill word of a 0xRRGGBB colour (0x00BBGGRR).
inline uint32_t FillWordOf(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace hs
