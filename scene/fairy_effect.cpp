/*
 * Releases a trail of small sprites along a cubic curve and blends them onto the screen image
 * until each fades out. Creation loads the sheet and mask and records a failure in the shared
 * object's status, which both starting and drawing check. A start computes every sprite's origin
 * and delay up front. Each draw then derives the poses from the progress counters and advances
 * those counters, so no position is updated between frames.
 */
#include "scene/fairy_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/random.h"
#include "platform/archive_names.h"
#include "platform/blend.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"

namespace hs {

namespace {

constexpr double kCurveNodes[4] = {0.0, 0.25, 0.7, 1.0};
constexpr double kDriftLeft = 100.0;   // pixels over a sprite's life
constexpr double kDriftDown = 300.0;
constexpr int32_t kJitterX = 50;       // 0..49 to the right
constexpr int32_t kJitterY = 50;       // -25..24

bool CellFits(const FairyEffect& f, int32_t cell) {
    if (cell < 0) return false;
    // Widened to 64 bits so that a huge cell number cannot overflow the product and slip past the
    // width tests.
    const int64_t right = (int64_t(cell) + 1) * kFairyCellSide;
    return right <= f.sheetWidth && right <= f.mask.width && f.mask.height >= kFairyCellSide;
}

// One sprite's 8 x 8 cell onto the screen image at (x, y) through its mask
// scaled by alpha / 256.
void DrawCell(const FairyEffect& f, int32_t x, int32_t y, int32_t alpha) {
    uint8_t scaled[kFairyCellSide * kFairyCellSide];
    const int32_t left = f.cell * kFairyCellSide;
    // The mask cell is copied out and scaled, leaving the shared plane untouched for the next
    // sprite: a mask byte of 200 at alpha 128 becomes 100.
    for (int32_t j = 0; j < kFairyCellSide; ++j)
        for (int32_t i = 0; i < kFairyCellSide; ++i)
            scaled[j * kFairyCellSide + i] =
                uint8_t((f.mask.plane[size_t(j) * size_t(f.mask.width) + size_t(left + i)] * alpha) >> 8);
    BlendThroughRectAlpha(Size{kFairyCellSide, kFairyCellSide}, Point{left, 0}, slot::kScreenImage, kFairySheetSlot,
                          Point{x, y}, scaled, kFairyCellSide, 0);
}

}  // namespace

void CreateFairyEffect() {
    DestroyFairyEffect();
    FairyEffect* f = new (std::nothrow) FairyEffect;
    if (!f) return;
    YipFrame frame{};
    int32_t depth = 0;
    if (!LoadImageToSlotWithInfo("fairy.yip", kFairySheetSlot, 1, &frame, &depth, kEffectArchive)) {
        f->status = -1;
    } else {
        f->sheetWidth = frame.width;
        if (!LoadMaskPlane(1, kEffectArchive, "fairy.msk", &f->mask) || !MaskFits(f->mask, kFairySheetSlot))
            f->status = -2;
    }
    // The object is published even after a failed load; its nonzero status makes later starts and
    // draws return 0.
    g_fairyEffect = f;
}

void DestroyFairyEffect() {
    if (!g_fairyEffect) return;
    StopFairyEffect();
    FreeSlotSurface(kFairySheetSlot);
    delete g_fairyEffect;
    g_fairyEffect = nullptr;
}

// Lagrange interpolation: at a node the other three terms vanish, so the curve passes through all
// four values. Between nodes some weights are negative (about -0.14 for v[0] at t = 0.5), so the
// curve can leave the range of its points.
double FairyCurve(const int32_t v[4], double t) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        double term = v[i];
        for (int j = 0; j < 4; ++j)
            if (j != i) term *= (t - kCurveNodes[j]) / (kCurveNodes[i] - kCurveNodes[j]);
        sum += term;
    }
    return sum;
}

int32_t StartFairyEffect(int32_t cell, uint32_t total, uint32_t interval, const int32_t points[8], int32_t mirrored) {
    if (!g_fairyEffect) return 0;
    FairyEffect& f = *g_fairyEffect;
    if (f.status != 0) return 0;
    StopFairyEffect();
    // A cell past the sheet's width would be read outside the sheet and its mask.
    if (!CellFits(f, cell)) return 0;
    f.cell = cell;
    f.life = kFairyLifeMs;
    f.interval = interval == 0 ? kFairyDefaultIntervalMs : interval;
    std::copy(points, points + 8, f.points);
    f.running = 1;
    const int32_t xs[4] = {points[0], points[2], points[4], points[6]};
    const int32_t ys[4] = {points[1], points[3], points[5], points[7]};
    // A total of 1000 at interval 15 gives 66 sprites, the last at offset 975 and t = 0.975. A
    // total shorter than the interval gives none, which also keeps a total of 0 from reaching the
    // division below.
    const uint32_t n = std::min(total / f.interval, kFairyMaxParticles);
    f.particles.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t offset = i * f.interval;
        const double t = double(offset) / double(total);
        FairyParticle p;
        p.x = int32_t(std::trunc(FairyCurve(xs, t))) + NextRandom() % kJitterX;
        p.y = int32_t(std::trunc(FairyCurve(ys, t))) + NextRandom() % kJitterY - kJitterY / 2;
        StartProgressCounter(p.counter, 0, f.life, offset);
        f.particles.push_back(p);
    }
    f.mirrored = mirrored;
    return 1;
}

bool IsFairyEffectRunning() { return g_fairyEffect && g_fairyEffect->running; }

// The pose is computed afresh from the fixed origin: half way through its life a sprite stands 50
// pixels left and 150 down, at alpha 127.
bool GetFairyPose(const FairyParticle& particle, FairyPose* pose) {
    const ProgressCounter& c = particle.counter;
    if (!c.delayDone || c.position >= c.duration) return false;
    const double p = GetProgressRatio(c);
    pose->x = int32_t(std::trunc(particle.x - kDriftLeft * p));
    pose->y = int32_t(std::trunc(particle.y + kDriftDown * p));
    pose->alpha = int32_t(std::trunc((1.0 - p) * 255.0));
    return true;
}

int32_t DrawFairyEffect(uint32_t elapsed) {
    if (!g_fairyEffect || g_fairyEffect->status != 0) return 0;
    FairyEffect& f = *g_fairyEffect;
    if (!f.running) return 1;
    for (FairyParticle& particle : f.particles) {
        FairyPose pose;
        if (GetFairyPose(particle, &pose)) {
            DrawCell(f, pose.x, pose.y, pose.alpha);
            // The copy's left edge goes to the screen width minus x, so x = 100 pairs with 700 on
            // an 800-pixel screen; the cell itself is not flipped.
            if (f.mirrored) DrawCell(f, kScreenW - pose.x, pose.y, pose.alpha);
        }
        // Advancing after drawing lets the first frame show the trail at time zero. Sprites still
        // waiting or already finished are advanced too.
        AdvanceProgressCounter(particle.counter, elapsed);
    }
    return 1;
}

}  // namespace hs
