// The fog: an 800 x 600 single-colour surface laid over the scene under the
// picture layers through the soft mask "fog.msk", drifting in x and y and
// pulsing in strength, each on an endless triangle oscillation. One object
// for the whole run, made at game start-up; the script starts and stops it,
// the frame driver advances it and the scene compositor draws it.
#pragma once

#include <cstdint>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "state/fog_state.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr int32_t kFogSlot = 2019;

// Makes the object, its surface and its mask (a mask that is missing or not
// 800 x 600 leaves the fog unable to draw); frees all of them.
void CreateFogEffect();
void DestroyFogEffect();

// The script's fog instruction, in its operand order: the colour, the
// strength's span (held to 0..255) and period, and each drift's amplitude and
// period. The oscillations start from their beginnings; a period of 0 keeps
// its value at the start of the span.
void StartFog(int32_t red, int32_t green, int32_t blue, int32_t alphaFrom, int32_t alphaTo, int32_t alphaPeriod,
              int32_t xAmplitude, int32_t xPeriod, int32_t yAmplitude, int32_t yPeriod);
bool IsFogRunning();
void AdvanceFog(uint32_t elapsedMs);
// The fog onto `dest`, so that its pixel (X, Y) shows fog pixel
// ((X + u) mod 800, (Y + v) mod 600) through the mask scaled by the strength.
void DrawFog(int32_t dest);
// The surface is filled with the colour again at the next draw.
void RequestFogRefill();

// The value of an oscillation between a and b: a at its start, b half way.
double FogTriangle(const ProgressCounter& counter, double a, double b);
// The drift this frame, each reduced into 0..799 and 0..599, and the strength.
int32_t FogOffsetX(const FogEffect& fog);
int32_t FogOffsetY(const FogEffect& fog);
int32_t FogAlpha(const FogEffect& fog);

// Slot saves: the settings block, when the object exists. Loading restarts
// the oscillations from their beginnings and refills the surface.
void SaveFogState(ByteWriter& out);
bool LoadFogState(ByteReader& in);

}  // namespace hs
