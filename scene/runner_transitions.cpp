/*
 * Draws one frame of a runner transition into the screen image from the old and the new page.
 * RunnerKindRange sets how far a kind's step runs, DrawRunnerTransition picks the page operations
 * for that step, and FreeRunnerWorkSurfaces drops the work surfaces at the end. Most frames follow
 * from the step alone, but the pushes, the spin and level 0 of the mosaic also read what an
 * earlier pass left behind, so those passes must run in order.
 */
#include "scene/runner_transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/page_operations.h"
#include "scene/rule_images.h"
#include "scene/transition_steps.h"

namespace hs {

namespace {

constexpr int32_t kScreen = slot::kScreenImage;
constexpr int32_t kWork = slot::kTransitionWork;
constexpr int32_t kWork2 = slot::kTransitionWork2;
constexpr int32_t kSystemRuleKinds = 100;  // above it the system rule image is used

// The trail of the pushes: the previous frame shows through at 176.
constexpr int32_t kPushTrailAlpha = 176;
// The spin's ghosts: 15 one-degree turns a frame, a ghost on every other one.
constexpr int32_t kSpinTurns = 15;
constexpr int32_t kSpinGhostAlpha = 17;
// The rotating cross-fades' blend factor per degree.
constexpr double kRotationFadePerDegree = 0.7083333333333334;

// A work surface the size of the screen image.
bool MakeWork(int32_t slotNo) {
    int32_t w = 0, h = 0;
    if (!GetSlotSize(kScreen, &w, &h)) return false;
    return CreateSlotSurface(slotNo, w, h) != 0;
}

bool IsSystemRuleKind(int32_t kind) { return kind > kSystemRuleKinds; }
bool IsInvertedRuleKind(int32_t kind) { return kind == 44 || kind == 45 || kind == 144 || kind == 145; }

// Null without a loaded script rule; the rule threshold kinds then draw nothing.
const MaskPlane* ScriptRule() {
    const TransitionState& t = g_transitionState;
    return t.ruleImage.loaded && t.rulePlane ? &t.rulePlane : nullptr;
}

// Each push shifts the pages, mixes in the previous frame as a trail, then lays the fading old
// page over the result. The finished frame is kept in kWork for the next pass, so nothing else may
// draw there while a push runs.
void Push(const RunnerStep& p) {
    if (!MakeWork(kWork)) return;
    if (p.firstPass) CopyPage(kWork, p.oldPage);
    switch (p.kind) {
    case 28: PushScrollVertical(p.step, p.newPage, p.oldPage); break;
    // The reverse directions swap the pages and count down: at step 150 the offset is 450, so the
    // last 150 rows of the new page stand above the first 450 of the old.
    case 29: PushScrollVertical(600 - p.step, p.oldPage, p.newPage); break;
    case 30: PushScrollHorizontal(p.step, p.newPage, p.oldPage); break;
    default: PushScrollHorizontal(800 - p.step, p.oldPage, p.newPage); break;
    }
    // At 176 of 256 the previous frame outweighs the shifted pages, which keep 80 parts; the first
    // pass has no previous frame to mix in.
    if (!p.firstPass) BlendPages(kScreen, kScreen, kWork, kPushTrailAlpha);
    // Capped so that the old page's share, 255 - u, cannot go below 0.
    const int32_t u = std::min(p.p255, 255);
    BlendPages(kScreen, kScreen, p.oldPage, 255 - u);
    CopyPage(kWork, kScreen);
}

// Ghosts of the new page gather on whatever the screen image already holds, eight a frame at 17
// parts of 256. The angle moves one degree a turn towards 360 and stays there: kind 32 at step 5
// gives 350, 352, 354, 356, 358 and then 360 three times.
void Spin(const RunnerStep& p) {
    if (!MakeWork(kWork)) return;
    const bool up = p.kind == 32;
    int32_t angle = up ? 345 + p.step : 375 - p.step;
    int32_t ghosts[kSpinTurns];
    int32_t count = 0;
    for (int32_t i = 0; i < kSpinTurns; ++i) {
        if (i % 2 == 0) ghosts[count++] = angle;
        if (up && angle < 360) ++angle;
        if (!up && angle > 360) --angle;
    }
    if (BlendTurnsOfPage(kScreen, p.newPage, ghosts, count, kSpinGhostAlpha, 1)) return;
    // The new page is the screen image itself: each ghost through the work surface.
    for (int32_t i = 0; i < count; ++i) {
        if (ghosts[i] == 360) {
            BlendPages(kScreen, kScreen, p.newPage, kSpinGhostAlpha);
        } else {
            RotatePage(kWork, p.newPage, ghosts[i], 1);
            BlendPages(kScreen, kScreen, kWork, kSpinGhostAlpha);
        }
    }
}

// The pages turn in opposite directions while the new one fades in. At step 90 of kind 38 the old
// page stands at 90 degrees, the new at 270, alpha is 63 and the wave's amplitude 90. The
// amplitude peaks at 180 half way and is back at 0 by step 360, so the picture ends unwaved.
void RotatingFade(const RunnerStep& p) {
    if (!MakeWork(kWork) || !MakeWork(kWork2)) return;
    const bool wrap = p.kind == 38 || p.kind == 39;
    const bool oldTurnsForward = p.kind == 38 || p.kind == 40;
    const int32_t oldAngle = oldTurnsForward ? p.step : 360 - p.step;
    const int32_t newAngle = oldTurnsForward ? 360 - p.step : p.step;
    const int32_t alpha = int32_t(std::trunc(double(p.step) * kRotationFadePerDegree));
    const int32_t amplitude = p.step <= 180 ? p.step : 360 - p.step;
    const bool drawn =
        wrap ? WaveTurnedPages(kScreen, p.oldPage, oldAngle, p.newPage, newAngle, 1, alpha, amplitude, p.step)
             : BlendTurnedPages(kScreen, p.oldPage, oldAngle, p.newPage, newAngle, 0, alpha);
    if (drawn) return;
    // A page is the destination itself: both turned on the work surfaces first.
    RotatePage(kWork, p.oldPage, oldAngle, wrap);
    RotatePage(kWork2, p.newPage, newAngle, wrap);
    // The waved kinds blend on the work surface because the wave needs a source apart from the
    // screen it draws on.
    const int32_t blended = wrap ? kWork : kScreen;
    BlendPages(blended, kWork, kWork2, alpha);
    if (wrap) WaveRows(kScreen, kWork, 0, amplitude, p.step);
}

// Rows o..H-1 of the work surface to the top of the screen image, rows 0..o-1 below them.
void RollIntoScreen(int32_t o) {
    Surface* work = SlotSurface(kWork);
    Surface* screen = SlotSurface(kScreen);
    if (!work || !screen) return;
    const int32_t h = work->height;
    CopySurfaceRect(*screen, 0, 0, *work, Rect{0, o, work->width, h}, false);
    if (o > 0) CopySurfaceRect(*screen, 0, h - o, *work, Rect{0, 0, work->width, o}, false);
}

}  // namespace

// Where endStep is range + 1, the step equal to the range is still drawn. The pushes and the spin
// end on the range itself, so their last possible frame is one step short of it. For an unknown
// kind both outputs stay untouched.
bool RunnerKindRange(int32_t kind, int32_t& range, int32_t& endStep) {
    switch (kind) {
    case 21: range = 18; endStep = 19; return true;
    case 22: case 34: case 35: range = 32; endStep = 33; return true;
    case 23: case 24: case 25: case 43: range = 255; endStep = 256; return true;
    case 26: case 42: case 44: case 142: case 144: range = 511; endStep = 512; return true;
    case 27: case 45: case 127: case 145: range = 767; endStep = 768; return true;
    case 28: case 29: range = 600; endStep = 600; return true;
    case 30: case 31: range = 800; endStep = 800; return true;
    case 32: case 33: range = 15; endStep = 15; return true;
    case 36: range = 600; endStep = 601; return true;
    case 37: range = 800; endStep = 801; return true;
    case 38: case 39: case 40: case 41: range = 360; endStep = 361; return true;
    case 46: range = 10800; endStep = 10801; return true;
    default: return false;
    }
}

void DrawRunnerTransition(const RunnerStep& p) {
    const int32_t s = p.step;
    switch (p.kind) {
    case 21:
        if (!MakeWork(kWork)) return;
        BlendPages(kWork, p.oldPage, p.newPage, p.p255);
        // The plain picture of level 0 is the frame shown last: the screen image.
        MosaicPage(kScreen, kWork, kScreen, s);
        return;
    case 22: ZoomFadePage(p.newPage, p.oldPage, s); return;
    case 23: RuleThresholdPage(ScriptRule(), p.newPage, p.oldPage, s, 0); return;
    // Kinds 23 and 24 open the rule from opposite ends: at step 55 the new page shows where the
    // byte is below 55, or above 200.
    case 24: RuleThresholdPage(ScriptRule(), p.newPage, p.oldPage, 255 - s, 1); return;
    case 25: BlendPages(kScreen, p.oldPage, p.newPage, s); return;
    case 26:
        // The new page is added up to full strength, then the old one is withdrawn: its factor is
        // 256 at step 256, which counts as 255, and 1 at step 511.
        if (s <= 255)
            AddPages(kScreen, p.oldPage, p.newPage, s);
        else
            AddPages(kScreen, p.newPage, p.oldPage, 512 - s);
        return;
    case 27: case 45: case 127: case 145:
        // By step 510 the ramp is 255 everywhere, so both pages are fully added before the old one
        // fades from 255 at step 512 to 0 at 767.
        if (s < 512) {
            BuildRuleRamp(IsSystemRuleKind(p.kind) ? 1 : 0, nullptr, s, IsInvertedRuleKind(p.kind) ? 1 : 0);
            MaskPages(kScreen, p.oldPage, p.newPage, RuleRamp(), true);
        } else {
            AddPages(kScreen, p.newPage, p.oldPage, 767 - s);
        }
        return;
    case 28: case 29: case 30: case 31: Push(p); return;
    case 32: case 33: Spin(p); return;
    case 34: RuleZoomPage(p.newPage, p.oldPage, s, ScriptRule(), 0); return;
    case 35: RuleZoomPage(p.oldPage, p.newPage, s, ScriptRule(), 1); return;
    case 36: case 37: {
        if (!MakeWork(kWork)) return;
        const int32_t n = p.kind == 36 ? 600 : 800;
        // Kind 37 at step 600 of 800 blends at 191 with amplitude 200; the wave is strongest half
        // way and gone at both ends.
        BlendPages(kWork, p.oldPage, p.newPage, int32_t(std::trunc(255.0 / double(n) * double(s))));
        WaveRows(kScreen, kWork, p.kind == 37 ? 1 : 0, s <= n / 2 ? s : n - s, s);
        return;
    }
    case 38: case 39: case 40: case 41: RotatingFade(p); return;
    case 42: case 44: case 142: case 144:
        // The range of 511 gives even the last rule byte time to rise: at step 255 one end of the
        // rule is at 255 and the other still at 0.
        BuildRuleRamp(IsSystemRuleKind(p.kind) ? 1 : 0, nullptr, s, IsInvertedRuleKind(p.kind) ? 1 : 0);
        MaskPages(kScreen, p.oldPage, p.newPage, RuleRamp(), false);
        return;
    case 43: JitterRows(s, kScreen, p.newPage, p.oldPage); return;
    case 46:
        // The picture rolls only in the middle stretch. Steps 1800 and 9000 are both multiples of
        // 600, where the roll offset is 0, so it starts and stops without a jump.
        if (s < 1801 || s >= 9000) {
            // One is added because JitterRows draws nothing for amount 0.
            JitterRows(p.p255 + 1, kScreen, p.newPage, p.oldPage);
            return;
        }
        if (!MakeWork(kWork)) return;
        JitterRows(p.p255 + 1, kWork, p.newPage, p.oldPage);
        RollIntoScreen(s % 600);
        return;
    default: return;
    }
}

// This list has to match the MakeWork calls above: a kind that starts using a work surface needs a
// case here, and only the rotating fades make the second one.
void FreeRunnerWorkSurfaces(int32_t kind) {
    switch (kind) {
    case 21: case 22: case 28: case 29: case 30: case 31: case 34: case 35: case 36: case 37: case 46:
        FreeSlotSurface(kWork);
        return;
    case 38: case 39: case 40: case 41:
        FreeSlotSurface(kWork);
        FreeSlotSurface(kWork2);
        return;
    default: return;  // the spin keeps its surface; the others use none
    }
}

}  // namespace hs
