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

void WriteScreenEffectState(ByteWriter& out, const ScreenEffectState& e) {
    out.i32(e.type);
    out.i32(e.repeat);
    out.i32(e.counter);
    out.i32(e.paramA);
    out.i32(e.paramB);
    out.i32(e.paramC);
    out.i32(e.paramD);
    out.i32(e.noWait);
    out.i32(e.amplitude);
    for (int32_t v : e.jitterTable) out.i32(v);
}

bool ReadScreenEffectState(ByteReader& in, ScreenEffectState& e) {
    ScreenEffectState r;
    r.type = in.i32();
    r.repeat = in.i32();
    r.counter = in.i32();
    r.paramA = HeldParameter(in.i32());
    r.paramB = HeldParameter(in.i32());
    r.paramC = HeldParameter(in.i32());
    r.paramD = HeldParameter(in.i32());
    r.noWait = in.i32();
    r.amplitude = std::clamp(in.i32(), -kAmplitudeLimit, kAmplitudeLimit);
    for (int32_t& v : r.jitterTable) v = std::clamp(in.i32(), 0, 255);
    if (!in.ok()) return false;
    if (r.type < 0 || r.type > kScreenEffectTypeCount) r.type = 0;
    r.counter = HeldCounter(r.type, r.counter);
    e = r;
    return true;
}

void WriteScreenFlash(ByteWriter& out, const ScreenFlash& f) {
    out.i32(f.active);
    out.i32(f.additive);
    out.u8(f.peakAlpha);
    out.zeros(3);
    out.i32(f.unused);
    out.i32(f.alpha);
    out.i32(f.periodTenths);
    out.u32(f.colour);
}

bool ReadScreenFlash(ByteReader& in, ScreenFlash& f) {
    ScreenFlash r;
    r.active = in.i32();
    r.additive = in.i32();
    r.peakAlpha = in.u8();
    in.skip(3);
    r.unused = in.i32();
    r.alpha = std::clamp(in.i32(), 0, 255);
    r.periodTenths = std::clamp(in.i32(), 0, 255);
    r.colour = in.u32();
    if (!in.ok()) return false;
    f = r;
    return true;
}

void WriteOverlayPicture(ByteWriter& out, const OverlayPicture& o) {
    out.i32(o.shown);
    out.fixedName(o.name, sizeof o.name);
    out.i32(o.x);
    out.i32(o.y);
    out.i32(o.width);
    out.i32(o.height);
    out.u32(0);  // the mask's block and plane
    out.u32(0);
    out.i32(o.unused);
    out.i32(o.moving);
    out.i32(o.fromX);
    out.i32(o.fromY);
    out.i32(o.toX);
    out.i32(o.toY);
    out.u32(o.moveDuration);
    out.u32(o.moveStart);
}

bool ReadOverlayPicture(ByteReader& in, OverlayPicture& o) {
    OverlayPicture r;
    r.shown = in.i32();
    in.fixedName(r.name, sizeof r.name);
    r.x = in.i32();
    r.y = in.i32();
    r.width = in.i32();
    r.height = in.i32();
    in.u32();
    in.u32();
    r.unused = in.i32();
    r.moving = in.i32();
    r.fromX = in.i32();
    r.fromY = in.i32();
    r.toX = in.i32();
    r.toY = in.i32();
    r.moveDuration = in.u32();
    r.moveStart = in.u32();
    if (!in.ok()) return false;
    o = std::move(r);
    return true;
}

}  // namespace hs
