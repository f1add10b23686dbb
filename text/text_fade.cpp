/*
 * Fades rectangles of text in and out by scaling their coverage in an 800-wide alpha plane and
 * blending the colours over the backdrop again. Regions are queued in g_textFade; stepping lowers
 * their levels to 1, and drawing lays a region at level 1 a last time and sets it to 0, which
 * means finished. Walks run from the newest region back and stop at the first one far enough
 * along, so they rely on older regions being no further behind.
 */
#include "text/text_fade.h"

#include <algorithm>

#include "platform/alpha_plane.h"
#include "platform/blend.h"
#include "platform/screen_size.h"

namespace hs {

namespace {

constexpr int32_t kPlaneWidth = 800;
constexpr Rect kWindowClip{0, 0, 800, 222};

int32_t FramesPerLevel(int32_t speed) {
    switch (speed) {
    case 0: return 3;
    case 1: return 2;
    default: return 1;
    }
}

Rect Clip(const Rect& r, const Rect& c) {
    return Rect{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                std::min(r.bottom, c.bottom)};
}

// Starts from the backdrop, not from the target's own pixels, so repeated frames do not build up
// on each other.
void Compose(const Rect& r, int32_t target, int32_t backdrop, int32_t colours, const uint8_t* plane) {
    const Point at{r.left, r.top};
    BlendSurfaces(Size{r.Width(), r.Height()}, at, target, backdrop, colours, at, at, 0, plane, kBlendMask);
}

// The pulsing block right of the newest text.
void DrawAppearBlock(const TextFadeRegion& f, int32_t i, int32_t target) {
    const Rect& r = f.rect[i];
    const int32_t w = f.cellWidth[i], h = r.Height();
    if (w <= 0 || h <= 0 || !CreateSlotSurface(kAppearBlockSlot, w, h)) return;
    FillSlot(kAppearBlockSlot, FillWordOf(f.colour[i]));
    const int32_t alpha = int32_t(GetProgressRatio(f.AppearCursorClock) * 255.0);
    BlendSurfaces(Size{w, h}, Point{0, 0}, target, target, kAppearBlockSlot, Point{r.right, r.top},
                  Point{r.right, r.top}, alpha, nullptr, 0);
    g_textFade.appearBlock = Rect{r.right, r.top, r.right + w, r.top + h};
    g_textFade.appearBlockTarget = target;
}

}  // namespace

bool TextFadesAt(int32_t speed, int32_t skip, int32_t effectsSkipped) {
    return !skip && speed <= 3 && !effectsSkipped;
}

int32_t AddTextFadeRegion(int32_t speed, const Rect& rect, int32_t skip, int32_t effectsSkipped, int32_t kind,
                          int32_t appear, int32_t cellWidth, int32_t cellHeight, uint32_t colour,
                          int32_t novelClip) {
    TextFadeRegion& f = g_textFade;
    if (!TextFadesAt(speed, skip, effectsSkipped)) {
        // Nothing is queued here, yet 1 is returned, so a caller that must lay the text itself
        // also has to ask TextFadesAt. Running fades drop to level 1 and end at the next draw.
        for (int32_t i = f.count - 1; i >= 0 && f.level[i] > 1; --i) f.level[i] = 1;
        return 1;
    }
    if (f.count >= kMaxTextFadeRegions) return 0;
    const Rect r = Clip(rect, novelClip ? kScreenRect : kWindowClip);
    if (r.Empty()) return 0;
    // One speed serves the whole queue: a new region also changes the pace of those still fading.
    f.speedMode = std::clamp(speed, 0, 3);
    const int32_t i = f.count++;
    f.level[i] = kFadeLevelQueued;
    f.accumulator[i] = 0;
    f.rect[i] = r;
    f.kind[i] = kind;
    f.appearValue[i] = appear;
    f.cellWidth[i] = cellWidth;
    f.cellHeight[i] = cellHeight;
    f.colour[i] = colour;
    return 1;
}

void StepTextFadeRegions(int32_t steps, uint32_t elapsedMs) {
    TextFadeRegion& f = g_textFade;
    const int32_t perLevel = FramesPerLevel(f.speedMode);
    for (int32_t i = f.count - 1; i >= 0 && f.level[i] > 1; --i) {
        f.accumulator[i] += steps;
        if (f.accumulator[i] >= perLevel) {
            // Stops at 1, since only drawing may finish a region. With three frames a level, an
            // accumulator of 7 takes off two levels and keeps 1.
            f.level[i] = std::max(1, f.level[i] - f.accumulator[i] / perLevel);
            f.accumulator[i] %= perLevel;
        }
    }
    AdvanceProgressCounter(f.AppearCursorClock, elapsedMs);
}

int32_t DrawTextFadeRegions(int32_t target, int32_t backdrop, int32_t colours, uint8_t* plane) {
    TextFadeRegion& f = g_textFade;
    if (!plane) return 0;
    int32_t rows = 0;
    if (!GetSlotSize(colours, nullptr, &rows)) return 0;
    // Each pulse is laid over the text as it stands, not over the last pulse;
    // the last one goes with the region's end.
    int32_t targetWidth = 0, targetHeight = 0;
    if (f.appearBlockTarget == target && GetSlotSize(target, &targetWidth, &targetHeight)) {
        // The block was recorded unclipped and may reach past the right edge, so it is cut to the
        // target and the plane first.
        const Rect block =
            Clip(f.appearBlock, Rect{0, 0, std::min(targetWidth, kPlaneWidth), std::min(targetHeight, rows)});
        if (!block.Empty()) Compose(block, target, backdrop, colours, plane);
        f.appearBlock = Rect{};
        f.appearBlockTarget = -1;
    }
    int32_t fadeOutEnded = 0;
    for (int32_t i = f.count - 1; i >= 0 && f.level[i] != 0; --i) {
        const Rect& r = f.rect[i];
        const int32_t level = f.level[i];
        if (level <= 1 || f.FinishAllFades) {
            f.level[i] = 0;
            // The last pass uses the full coverage even for a fade-out, so the text is back in the
            // target; the caller must restore the backdrop when 1 is returned, as DrawNovelText
            // does.
            Compose(r, target, backdrop, colours, plane);
            if (f.kind[i] == kFadeKindOut) fadeOutEnded = 1;
        } else {
            const bool in = f.kind[i] != kFadeKindOut;
            // At level 8 a fade-in runs from 128 to 144 and a fade-out from 128 to 112; each end
            // value is the next level's start. A level above 16 would wrap the unsigned fade-in
            // value.
            const uint16_t a = uint16_t(in ? 256 - 16 * level : 16 * level);
            const uint16_t b = uint16_t(in ? 256 - 16 * (level - 1) : 16 * (level - 1));
            AlphaPlaneBackup backup;
            ScaleAlphaRectGradient(r, backup, a, plane, kPlaneWidth, 1, b, rows);
            Compose(r, target, backdrop, colours, plane);
            // The plane keeps the full coverage between frames; otherwise the next frame would
            // scale values already scaled.
            RestoreAlphaRect(backup);
        }
        if (i == f.count - 1 && f.kind[i] == kFadeKindIn && f.appearValue[i] != 0) DrawAppearBlock(f, i, target);
    }
    return fadeOutEnded;
}

bool IsTextFadeActive() {
    const TextFadeRegion& f = g_textFade;
    for (int32_t i = 0; i < f.count; ++i)
        if (f.level[i] != 0) return true;
    return false;
}

void ClearTextFadeRegions() {
    // Finished regions keep their slots until this reset, so without it the queue fills up and
    // AddTextFadeRegion returns 0.
    g_textFade.count = 0;
    g_textFade.FinishAllFades = 0;
}

}  // namespace hs
