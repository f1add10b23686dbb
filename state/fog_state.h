// The fog's settings as slot saves hold them: on or off, the colour, the
// strength it pulses between and the drift in x and y, with their periods.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "state/progress_counter.h"

namespace hs {

struct FogSettings {
    int32_t active = 0;
    int32_t alphaFrom = 0;    // 0..255
    int32_t alphaTo = 0;      // 0..255
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    int32_t xAmplitude = 0;   // pixels, either sign
    int32_t yAmplitude = 0;
    int32_t xPeriod = 0;      // ms; 0 keeps that offset at 0
    int32_t yPeriod = 0;
    int32_t alphaPeriod = 0;  // ms; 0 keeps the strength at alphaFrom

    void Reset() { *this = FogSettings{}; }
};
inline constexpr int32_t kFogAmplitudeLimit = 65535;

// Nine little-endian words: active, alphaFrom, alphaTo, the colour (bytes
// blue, green, red, 0), xAmplitude, yAmplitude, xPeriod, yPeriod,
// alphaPeriod. Reading holds the strengths to 0..255, the amplitudes to
// +-65535 and the periods to 0 and above.
void Sync(RecordSync& io, FogSettings& fog);

struct FogEffect {
    FogSettings settings;
    int32_t refill = 0;          // the surface must be filled with the colour again
    int32_t surfaceMade = 0;     // the fog's surface slot exists
    ProgressCounter alpha;       // the strength's oscillation
    ProgressCounter x;           // the drift's oscillations
    ProgressCounter y;
    MaskPlane mask;              // "fog.msk", 800 x 600; empty when it failed to load
};
// Null before start-up, after shutdown or when it could not be made.
extern FogEffect* g_fogEffect;

// The fog goes out, its oscillations back at their starts.
void StopFog();

}  // namespace hs
