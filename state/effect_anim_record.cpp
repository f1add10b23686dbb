/*
 * Converts animation headers between their file bytes and MatHeader, and carries resource names
 * and instances to and from a slot save. A header is parsed into a local copy and handed out only
 * after its checks pass; whether its images exist is a separate question, answered by MatFramesFit
 * against an image count. The Sync functions use one field order for both directions, and on
 * reading they repair bad values instead of refusing them.
 */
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
    // Summed in 64 bits so that large times cannot wrap: two frames of 0x80000000 ms would add up
    // to 0 in 32 bits and pass, but here make 0x100000000 and are refused. Entries past frameCount
    // are not checked.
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
    // The capacity bound keeps the loop inside the array even for a header that did not come
    // through ParseMatHeader.
    for (int32_t i = 0; i < h.frameCount && i < kMatFrameCapacity; ++i) total += h.frameMs[i];
    return uint32_t(total > kMaxCycleMs ? kMaxCycleMs : total);
}

void Sync(RecordSync& io, EffectAnimResourceEntry& e) {
    io.Field(e.present);
    io.Name(e.name);
    if (io.reading()) e.present = e.present != 0 && e.name[0] != '\0';
}

void Sync(RecordSync& io, EffectAnimBlock& b) {
    for (EffectAnimResourceEntry& e : b.entries) Sync(io, e);
    for (EffectAnimInstance& e : b.instances) Sync(io, e);
}

void Sync(RecordSync& io, EffectAnimInstance& e) {
    io.Field(e.resource);
    io.Field(e.loopsLeft);
    io.Field(e.active);
    io.Field(e.x);
    io.Field(e.y);
    io.Field(e.delayPending);
    io.Field(e.delayMs);
    io.Field(e.holding);
    io.Field(e.frame);
    io.Field(e.alpha);
    io.Field(e.elapsed);
    io.Field(e.fadingOut);
    io.Field(e.fadeOutMs);
    io.Field(e.totalMs);
    if (!io.reading()) return;
    for (int32_t* flag : {&e.active, &e.delayPending, &e.holding, &e.fadingOut}) *flag = *flag != 0;
    e.finished = 0;
    // Both numbers serve as array indices, so a bad one switches the instance off and sets both to
    // 0, which keeps later lookups in bounds.
    if (e.resource < 0 || e.resource >= kEffectAnimResourceCount || e.frame < 0 || e.frame >= kMatFrameCapacity) {
        e.active = e.holding = e.fadingOut = e.delayPending = 0;
        e.resource = e.frame = 0;
    }
    if (!(e.alpha >= 0.0)) e.alpha = 0.0;  // NaN too
    if (e.alpha > 1.0) e.alpha = 1.0;
}

}  // namespace hs
