/*
 * Switches the fog off, and carries its settings to and from a slot save, clamping what it reads.
 */
#include "state/fog_state.h"

#include <algorithm>
#include <cstdint>

namespace hs {

FogEffect* g_fogEffect = nullptr;

void StopFog() {
    if (!g_fogEffect) return;
    FogEffect& fog = *g_fogEffect;
    fog.settings.active = 0;
    // Settings other than `active`, the surface flags and the mask are left as they are.
    for (ProgressCounter* c : {&fog.alpha, &fog.x, &fog.y}) {
        c->running = 0;
        c->position = 0;
        c->duration = 0;
    }
}

void Sync(RecordSync& io, FogSettings& f) {
    io.Field(f.active);
    io.Field(f.alphaFrom);
    io.Field(f.alphaTo);
    io.Field(f.blue);
    io.Field(f.green);
    io.Field(f.red);
    // Pads the three colour bytes to a full 32-bit word.
    io.Zeros(1);
    io.Field(f.xAmplitude);
    io.Field(f.yAmplitude);
    io.Field(f.xPeriod);
    io.Field(f.yPeriod);
    io.Field(f.alphaPeriod);
    if (!io.reading()) return;
    f.active = f.active != 0 ? 1 : 0;
    f.alphaFrom = std::clamp(f.alphaFrom, 0, 255);
    f.alphaTo = std::clamp(f.alphaTo, 0, 255);
    for (int32_t* a : {&f.xAmplitude, &f.yAmplitude}) *a = std::clamp(*a, -kFogAmplitudeLimit, kFogAmplitudeLimit);
    // A negative period becomes 0, which means no oscillation.
    for (int32_t* p : {&f.xPeriod, &f.yPeriod, &f.alphaPeriod}) *p = std::max(*p, 0);
}

}  // namespace hs
