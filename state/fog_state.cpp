#include "state/fog_state.h"

#include <algorithm>
#include <cstdint>

namespace hs {

FogEffect* g_fogEffect = nullptr;

void StopFog() {
    if (!g_fogEffect) return;
    FogEffect& fog = *g_fogEffect;
    fog.settings.active = 0;
    for (ProgressCounter* c : {&fog.alpha, &fog.x, &fog.y}) {
        c->running = 0;
        c->position = 0;
        c->duration = 0;
    }
}

void WriteFogSettings(ByteWriter& out, const FogSettings& f) {
    out.i32(f.active);
    out.i32(f.alphaFrom);
    out.i32(f.alphaTo);
    out.u8(f.blue);
    out.u8(f.green);
    out.u8(f.red);
    out.u8(0);
    out.i32(f.xAmplitude);
    out.i32(f.yAmplitude);
    out.i32(f.xPeriod);
    out.i32(f.yPeriod);
    out.i32(f.alphaPeriod);
}

bool ReadFogSettings(ByteReader& in, FogSettings& fog) {
    auto amplitude = [](int32_t v) { return std::clamp(v, -kFogAmplitudeLimit, kFogAmplitudeLimit); };
    auto period = [](int32_t v) { return std::max(v, 0); };
    FogSettings f;
    f.active = in.i32() != 0 ? 1 : 0;
    f.alphaFrom = std::clamp(in.i32(), 0, 255);
    f.alphaTo = std::clamp(in.i32(), 0, 255);
    f.blue = in.u8();
    f.green = in.u8();
    f.red = in.u8();
    in.u8();
    f.xAmplitude = amplitude(in.i32());
    f.yAmplitude = amplitude(in.i32());
    f.xPeriod = period(in.i32());
    f.yPeriod = period(in.i32());
    f.alphaPeriod = period(in.i32());
    if (!in.ok()) return false;
    fog = f;
    return true;
}

}  // namespace hs
