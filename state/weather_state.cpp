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

void Sync(RecordSync& io, WeatherParticle& p) {
    io.Field(p.shape);
    io.Field(p.frame);
    io.Field(p.active);
    io.Field(p.swayPhase);
    io.Field(p.speedVariant);
    io.Field(p.travel);
    io.Field(p.x);
    io.Field(p.y);
    io.Field(p.startX);
    io.Field(p.startY);
    io.Field(p.unused);
    if (!io.reading()) return;
    p.shape = Hold(p.shape, 0, kPetalShapeCount - 1);
    p.frame = Hold(p.frame, 0, kPetalFrameCounts[p.shape] - 1);
    p.active = p.active != 0 ? 1 : 0;
    p.swayPhase = Hold(p.swayPhase, 0, kSwayPeriodStart - 1);
    p.speedVariant = Hold(p.speedVariant, 0, kGlareLifeSteps - 1);
    p.travel = Hold(p.travel, 0, kPetalFrameTravel);
    for (int32_t* v : {&p.x, &p.y, &p.startX, &p.startY}) *v = Hold(*v, -kPositionLimit, kPositionLimit);
}

}  // namespace

void Sync(RecordSync& io, WeatherState& w) {
    io.Field(w.enabled);
    io.Field(w.kind);
    io.Field(w.intensityRow);
    io.Field(w.burst);
    io.Words(w.lastSpawn);
    // The clip's size: the reload measures it again.
    io.WriteOnly(w.clipWidth);
    io.WriteOnly(w.clipHeight);
    io.WriteOnly(w.clipStride);
    io.Zeros(16);  // the clip's and the screen clip's blocks and bits
    io.Name(w.clipName);
    for (auto& depth : w.particles)
        for (WeatherParticle& p : depth) Sync(io, p);
    if (!io.reading()) return;
    w.enabled = w.enabled != 0 ? 1 : 0;
    w.intensityRow = Hold(w.intensityRow, 0, 1);
    w.burst = Hold(w.burst, 0, kWeatherParticlesPerDepth);
    if (w.kind < 1 || w.kind > kWeatherKindCount) {
        w.kind = 0;
        w.enabled = 0;
    }
}

}  // namespace hs
