/*
 * Lays a drifting, pulsing sheet of one colour over a destination slot through a soft mask.
 * Starting or loading stores the settings, restarts three oscillation counters and asks for a
 * refill; advancing moves the counters, and drawing turns them into a strength and two wrapped
 * offsets. All of it works on one global object, and the calls do nothing harmful to the flow when
 * that object was not made: they return early.
 */
#include "scene/fog_effect.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/archive_names.h"
#include "platform/blend.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"

namespace hs {

namespace {


// Mode -1 makes the counter repeat. A period of zero or less is stored as 0 and the counter is
// stopped, so AdvanceFog passes over it.
void StartOscillation(ProgressCounter& c, int32_t period) {
    c = ProgressCounter{};
    StartProgressCounter(c, -1, uint32_t(std::max(period, 0)), 0);
    if (period <= 0) c.running = 0;
}

void RestartOscillations(FogEffect& fog) {
    StartOscillation(fog.alpha, fog.settings.alphaPeriod);
    StartOscillation(fog.x, fog.settings.xPeriod);
    StartOscillation(fog.y, fog.settings.yPeriod);
}

// The remainder of a negative number is negative in C++, so the size is added before a second
// reduction: -30 with size 800 gives 770, and 800 gives 0.
int32_t Reduce(double value, int32_t size) {
    const int64_t v = int64_t(std::trunc(value));
    return int32_t(((v % size) + size) % size);
}

}  // namespace

void CreateFogEffect() {
    DestroyFogEffect();
    FogEffect* fog = new (std::nothrow) FogEffect;
    if (!fog) return;
    fog->surfaceMade = CreateSlotSurface(kFogSlot, kScreenW, kScreenH);
    // DrawFog steps through the mask in rows of exactly the screen's width, so a mask of another
    // size is dropped; the object stays and drawing is skipped.
    if (!LoadMaskPlane(1, kPictureArchive, "fog.msk", &fog->mask) || fog->mask.width != kScreenW ||
        fog->mask.height != kScreenH)
        fog->mask = MaskPlane{};
    g_fogEffect = fog;
}

void DestroyFogEffect() {
    if (!g_fogEffect) return;
    if (g_fogEffect->surfaceMade) FreeSlotSurface(kFogSlot);
    delete g_fogEffect;
    g_fogEffect = nullptr;
}

void StartFog(int32_t red, int32_t green, int32_t blue, int32_t alphaFrom, int32_t alphaTo, int32_t alphaPeriod,
              int32_t xAmplitude, int32_t xPeriod, int32_t yAmplitude, int32_t yPeriod) {
    if (!g_fogEffect) return;
    FogEffect& fog = *g_fogEffect;
    FogSettings& s = fog.settings;
    // Colours keep only their low 8 bits (256 becomes 0), unlike the strengths below, which are
    // clamped.
    s.red = uint8_t(red);
    s.green = uint8_t(green);
    s.blue = uint8_t(blue);
    s.alphaFrom = std::clamp(alphaFrom, 0, 255);
    s.alphaTo = std::clamp(alphaTo, 0, 255);
    s.alphaPeriod = alphaPeriod;
    s.xAmplitude = xAmplitude;
    s.xPeriod = xPeriod;
    s.yAmplitude = yAmplitude;
    s.yPeriod = yPeriod;
    s.active = 1;
    fog.refill = 1;
    RestartOscillations(fog);
}

bool IsFogRunning() { return g_fogEffect && g_fogEffect->settings.active; }

void AdvanceFog(uint32_t elapsedMs) {
    if (!IsFogRunning()) return;
    FogEffect& fog = *g_fogEffect;
    for (ProgressCounter* c : {&fog.x, &fog.y, &fog.alpha})
        if (c->running) AdvanceProgressCounter(*c, elapsedMs);
}

void RequestFogRefill() {
    if (g_fogEffect) g_fogEffect->refill = 1;
}

// For a = 0 and b = 100, ratios 0.25 and 0.75 both give 50. The halves meet at b, and the value is
// back at a when the cycle ends, so repeating causes no jump.
double FogTriangle(const ProgressCounter& counter, double a, double b) {
    const double r = GetProgressRatio(counter);
    if (r <= 0.5) return a + (b - a) * 2.0 * r;
    return b - (b - a) * (r - 0.5) * 2.0;
}

int32_t FogOffsetX(const FogEffect& fog) { return Reduce(FogTriangle(fog.x, 0.0, fog.settings.xAmplitude), kScreenW); }
int32_t FogOffsetY(const FogEffect& fog) { return Reduce(FogTriangle(fog.y, 0.0, fog.settings.yAmplitude), kScreenH); }
int32_t FogAlpha(const FogEffect& fog) {
    const double a = FogTriangle(fog.alpha, fog.settings.alphaFrom, fog.settings.alphaTo);
    return std::clamp(int32_t(std::trunc(a)), 0, 255);
}

void DrawFog(int32_t dest) {
    if (!IsFogRunning()) return;
    FogEffect& fog = *g_fogEffect;
    if (!fog.mask || !fog.surfaceMade) return;
    if (fog.refill) {
        const FogSettings& s = fog.settings;
        // The colour is packed with red in the lowest byte: red 255, green 128, blue 0 gives
        // 0x0080FF.
        FillSlot(kFogSlot, uint32_t(s.red) | uint32_t(s.green) << 8 | uint32_t(s.blue) << 16);
        fog.refill = 0;
    }
    const int32_t alpha = FogAlpha(fog);
    if (alpha == 0) return;  // every mask byte scales to nothing
    const int32_t u = FogOffsetX(fog), v = FogOffsetY(fog);
    // Row by row, the mask's row scaled by the strength: the two pieces of
    // the row (fog columns u..799, then 0..u - 1) each blend through their part.
    uint8_t row[kScreenW];
    for (int32_t y = 0; y < kScreenH; ++y) {
        // The mask row is picked with the same offset as the fog row, so the mask drifts with the
        // fog; on a single-colour surface that is what makes the motion visible.
        const int32_t fy = (y + v) % kScreenH;
        const uint8_t* m = fog.mask.plane + size_t(fy) * size_t(kScreenW);
        for (int32_t x = 0; x < kScreenW; ++x) row[x] = uint8_t((m[x] * alpha) >> 8);
        // With u = 30, fog columns 30..799 land on screen columns 0..769 and columns 0..29 on
        // 770..799. As u stays below the width, the first piece is never empty; the second is
        // skipped when u is 0.
        const int32_t first = kScreenW - u;
        BlendThroughRectAlpha(Size{first, 1}, Point{u, fy}, dest, kFogSlot, Point{0, y}, row + u, kScreenW, 0);
        if (u > 0) BlendThroughRectAlpha(Size{u, 1}, Point{0, fy}, dest, kFogSlot, Point{first, y}, row, kScreenW, 0);
    }
}

void SaveFogState(ByteWriter& out) {
    if (g_fogEffect) WriteRecord(out, g_fogEffect->settings);
}

// Without the object nothing is read, matching SaveFogState, which then writes nothing. An
// inactive fog needs no restart here because StartFog does that itself.
bool LoadFogState(ByteReader& in) {
    if (!g_fogEffect) return true;
    FogEffect& fog = *g_fogEffect;
    if (!ReadRecord(in, fog.settings)) return false;
    if (fog.settings.active) {
        RestartOscillations(fog);
        fog.refill = 1;
    }
    return true;
}

}  // namespace hs
