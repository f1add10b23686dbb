#include "state/weather_state.h"

#include <algorithm>
#include <cstring>

namespace hs {

WeatherState g_weather;

namespace {

// Positions from a save stay where a few frames of motion cannot carry them
// past the range of the arithmetic.
constexpr int32_t kPositionLimit = 32767;
constexpr int32_t kSwayPeriodStart = 480;

int32_t Hold(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

void WriteParticle(ByteWriter& out, const WeatherParticle& p) {
    out.i32(p.shape);
    out.i32(p.frame);
    out.i32(p.active);
    out.i32(p.swayPhase);
    out.i32(p.speedVariant);
    out.i32(p.travel);
    out.i32(p.x);
    out.i32(p.y);
    out.i32(p.startX);
    out.i32(p.startY);
    out.i32(p.unused);
}

WeatherParticle ReadParticle(ByteReader& in) {
    WeatherParticle p;
    p.shape = Hold(in.i32(), 0, kPetalShapeCount - 1);
    p.frame = Hold(in.i32(), 0, kPetalFrameCounts[p.shape] - 1);
    p.active = in.i32() != 0 ? 1 : 0;
    p.swayPhase = Hold(in.i32(), 0, kSwayPeriodStart - 1);
    p.speedVariant = Hold(in.i32(), 0, kGlareLifeSteps - 1);
    p.travel = Hold(in.i32(), 0, kPetalFrameTravel);
    p.x = Hold(in.i32(), -kPositionLimit, kPositionLimit);
    p.y = Hold(in.i32(), -kPositionLimit, kPositionLimit);
    p.startX = Hold(in.i32(), -kPositionLimit, kPositionLimit);
    p.startY = Hold(in.i32(), -kPositionLimit, kPositionLimit);
    p.unused = in.i32();
    return p;
}

}  // namespace

void WriteWeatherState(ByteWriter& out, const WeatherState& w) {
    out.i32(w.enabled);
    out.i32(w.kind);
    out.i32(w.intensityRow);
    out.i32(w.burst);
    for (uint32_t t : w.lastSpawn) out.u32(t);
    out.i32(w.clipWidth);
    out.i32(w.clipHeight);
    out.i32(w.clipStride);
    out.u32(0);  // clip block
    out.u32(0);  // clip bits
    out.u32(0);  // screen clip block
    out.u32(0);  // screen clip bits
    out.fixedName(w.clipName, sizeof w.clipName);
    for (const auto& depth : w.particles)
        for (const WeatherParticle& p : depth) WriteParticle(out, p);
}

bool ReadWeatherState(ByteReader& in, WeatherState& weather) {
    WeatherState w;
    w.enabled = in.i32() != 0 ? 1 : 0;
    w.kind = in.i32();
    w.intensityRow = Hold(in.i32(), 0, 1);
    w.burst = Hold(in.i32(), 0, kWeatherParticlesPerDepth);
    for (uint32_t& t : w.lastSpawn) t = in.u32();
    in.skip(12);  // the clip's size: the reload measures it again
    in.skip(16);  // run-time buffers
    in.fixedName(w.clipName, sizeof w.clipName);
    for (auto& depth : w.particles)
        for (WeatherParticle& p : depth) p = ReadParticle(in);
    if (!in.ok()) return false;
    if (w.kind < 1 || w.kind > kWeatherKindCount) {
        w.kind = 0;
        w.enabled = 0;
    }
    weather = std::move(w);
    return true;
}

}  // namespace hs
