#include "state/screen_effect_records.h"

#include <algorithm>
#include <cstdint>

namespace hs {

ScreenEffects g_screenEffects;

void ScreenEffects::Reset() {
    effect.Reset();
    flash.Reset();
    flashCounter = ProgressCounter{};
    overlay.Reset();
}

namespace {

constexpr int32_t kCounterLimit = 1 << 30;
// The waves' and the haze's strength: the haze's grows without a cap, but
// never near the range a wave's offset is worked out in.
constexpr int32_t kAmplitudeLimit = 1 << 30;

// The parameters come from 16-bit operands; a save holds them there, so the
// offsets worked out from them stay far inside their range.
int32_t HeldParameter(int32_t v) { return std::clamp<int32_t>(v, INT16_MIN, INT16_MAX); }

// The counter values an effect of `type` can hold between two updates.
int32_t HeldCounter(int32_t type, int32_t counter) {
    const int32_t c = std::max(counter, 0);
    switch (type) {
        case 4: return c < kInvertCycle ? c : 0;
        case 5: return c < kJitterCycle ? c : 0;
        case 6: return c <= kShakeLastStep ? c : 0;
        case 7: return c < kWindowShakeCycle ? c : 0;
        // The phase the waves add row numbers to.
        default: return std::min(c, kCounterLimit);
    }
}

}  // namespace

void Sync(RecordSync& io, ScreenEffectState& e) {
    io.Field(e.type);
    io.Field(e.repeat);
    io.Field(e.counter);
    io.Field(e.paramA);
    io.Field(e.paramB);
    io.Field(e.paramC);
    io.Field(e.paramD);
    io.Field(e.noWait);
    io.Field(e.amplitude);
    io.Words(e.jitterTable);
    if (!io.reading()) return;
    for (int32_t* p : {&e.paramA, &e.paramB, &e.paramC, &e.paramD}) *p = HeldParameter(*p);
    e.amplitude = std::clamp(e.amplitude, -kAmplitudeLimit, kAmplitudeLimit);
    for (int32_t& v : e.jitterTable) v = std::clamp(v, 0, 255);
    if (e.type < 0 || e.type > kScreenEffectTypeCount) e.type = 0;
    e.counter = HeldCounter(e.type, e.counter);
}

void Sync(RecordSync& io, ScreenFlash& f) {
    io.Field(f.active);
    io.Field(f.additive);
    io.Field(f.peakAlpha);
    io.Zeros(3);
    io.Field(f.unused);
    io.Field(f.alpha);
    io.Field(f.periodTenths);
    io.Field(f.colour);
    io.Clamp(f.alpha, 0, 255);
    io.Clamp(f.periodTenths, 0, 255);
}

void Sync(RecordSync& io, OverlayPicture& o) {
    io.Field(o.shown);
    io.Name(o.name);
    io.Field(o.x);
    io.Field(o.y);
    io.Field(o.width);
    io.Field(o.height);
    io.Zeros(8);  // the mask's block and plane
    io.Field(o.unused);
    io.Field(o.moving);
    io.Field(o.fromX);
    io.Field(o.fromY);
    io.Field(o.toX);
    io.Field(o.toY);
    io.Field(o.moveDuration);
    io.Field(o.moveStart);
}

}  // namespace hs
