#include "state/effect_anim_record.h"

#include <cmath>
#include <cstring>

namespace hs {

EffectAnimPlayer* g_effectAnimPlayer = nullptr;

namespace {
// Differences of the 32-bit millisecond clock are compared as unsigned
// numbers: a cycle must stay below half its range to be told apart.
constexpr uint64_t kMaxCycleMs = 0x7FFFFFFF;
}  // namespace

bool ParseMatHeader(const uint8_t* data, size_t size, MatHeader& out) {
    if (!data || size < kMatFileSize) return false;
    ByteReader in(data, kMatFileSize);
    MatHeader h;
    h.loops = in.i32();
    h.blendMode = in.i32();
    h.frameCount = in.i32();
    h.fadeIn = in.i32();
    h.endMode = in.i32();
    for (int32_t& image : h.frameImage) image = in.i32();
    for (uint32_t& ms : h.frameMs) ms = in.u32();
    if (!in.ok() || h.frameCount < 1 || h.frameCount > kMatFrameCapacity) return false;
    uint64_t total = 0;
    for (int32_t i = 0; i < h.frameCount; ++i) {
        if (h.frameImage[i] < 0) return false;
        total += h.frameMs[i];
    }
    if (total > kMaxCycleMs) return false;
    out = h;
    return true;
}

void WriteMatHeader(ByteWriter& out, const MatHeader& h) {
    out.i32(h.loops);
    out.i32(h.blendMode);
    out.i32(h.frameCount);
    out.i32(h.fadeIn);
    out.i32(h.endMode);
    for (const int32_t image : h.frameImage) out.i32(image);
    for (const uint32_t ms : h.frameMs) out.u32(ms);
}

bool MatFramesFit(const MatHeader& h, int32_t imageCount) {
    if (h.frameCount < 1 || h.frameCount > kMatFrameCapacity) return false;
    for (int32_t i = 0; i < h.frameCount; ++i)
        if (h.frameImage[i] < 0 || h.frameImage[i] >= imageCount) return false;
    return true;
}

uint32_t MatTotalMs(const MatHeader& h) {
    uint64_t total = 0;
    for (int32_t i = 0; i < h.frameCount && i < kMatFrameCapacity; ++i) total += h.frameMs[i];
    return uint32_t(total > kMaxCycleMs ? kMaxCycleMs : total);
}

void WriteEffectAnimResourceEntry(ByteWriter& out, bool present, const char* name) {
    out.i32(present ? 1 : 0);
    if (present && name)
        out.fixedName(name, kEffectAnimNameField);
    else
        out.zeros(kEffectAnimNameField);
}

bool ReadEffectAnimResourceEntry(ByteReader& in, bool& present, char (&name)[kEffectAnimNameField]) {
    const int32_t flag = in.i32();
    char field[kEffectAnimNameField] = {};
    in.fixedName(field, sizeof field);
    if (!in.ok()) return false;
    present = flag != 0 && field[0] != '\0';
    std::memcpy(name, field, sizeof field);
    return true;
}

void WriteEffectAnimInstance(ByteWriter& out, const EffectAnimInstance& e) {
    out.i32(e.resource);
    out.i32(e.loopsLeft);
    out.i32(e.active);
    out.i32(e.x);
    out.i32(e.y);
    out.i32(e.delayPending);
    out.u32(e.delayMs);
    out.i32(e.holding);
    out.i32(e.frame);
    out.f64(e.alpha);
    out.u32(e.elapsed);
    out.i32(e.fadingOut);
    out.u32(e.fadeOutMs);
    out.u32(e.totalMs);
}

bool ReadEffectAnimInstance(ByteReader& in, EffectAnimInstance& e) {
    EffectAnimInstance r;
    r.resource = in.i32();
    r.loopsLeft = in.i32();
    r.active = in.i32() != 0;
    r.x = in.i32();
    r.y = in.i32();
    r.delayPending = in.i32() != 0;
    r.delayMs = in.u32();
    r.holding = in.i32() != 0;
    r.frame = in.i32();
    r.alpha = in.f64();
    r.elapsed = in.u32();
    r.fadingOut = in.i32() != 0;
    r.fadeOutMs = in.u32();
    r.totalMs = in.u32();
    if (!in.ok()) return false;
    r.finished = 0;
    if (r.resource < 0 || r.resource >= kEffectAnimResourceCount || r.frame < 0 || r.frame >= kMatFrameCapacity) {
        r.active = r.holding = r.fadingOut = r.delayPending = 0;
        r.resource = r.frame = 0;
    }
    if (!(r.alpha >= 0.0)) r.alpha = 0.0;  // NaN too
    if (r.alpha > 1.0) r.alpha = 1.0;
    e = r;
    return true;
}

}  // namespace hs
