// The fairy trail: small sprites released one after another along a curve
// through four control points, each drifting down and to the left and fading
// out over two seconds, optionally mirrored on the other half of the screen.
// One object for the whole run, made at game start-up; not saved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/slot_loaders.h"
#include "state/fairy_trail.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr int32_t kFairySheetSlot = 2006;
inline constexpr int32_t kFairyCellSide = 8;
// A trail holds at most this many sprites; a longer total releases no more.
inline constexpr uint32_t kFairyMaxParticles = 65536;

// Makes the object and loads "fairy.yip" into slot 2006 and "fairy.msk" from
// the effect archive (a failure is kept in `status`); frees them.
void CreateFairyEffect();
void DestroyFairyEffect();

// Releases a sprite every `interval` ms (0: 15) for `total` ms along the
// curve through `points`. 1, or 0 (and the trail stopped) when the sheet or
// its mask is missing or the cell lies outside the sheet.
int32_t StartFairyEffect(int32_t cell, uint32_t total, uint32_t interval, const int32_t points[8], int32_t mirrored);
bool IsFairyEffectRunning();
// Draws the visible sprites onto the screen image, then advances every sprite
// by `elapsed` ms. 0 when the object is missing or failed, else 1.
int32_t DrawFairyEffect(uint32_t elapsed);

// The cubic through (0, v0), (0.25, v1), (0.7, v2), (1, v3), at t.
double FairyCurve(const int32_t v[4], double t);

// Where and how strongly a sprite shows: false when its start offset has not
// passed or its life has run out.
struct FairyPose {
    int32_t x = 0;
    int32_t y = 0;
    int32_t alpha = 0;
};
bool GetFairyPose(const FairyParticle& particle, FairyPose* pose);

}  // namespace hs
