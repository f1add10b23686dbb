/*
 * Keeps the transition's time and its two pages in g_transitionState. Steps are computed from the
 * start time on each call rather than counted, so a slow frame skips steps and the length stays
 * the same. Ending a transition is what flips the pages; cancelling leaves them.
 */
#include "scene/transition_steps.h"

#include <cmath>
#include <limits>

#include "host/clock.h"
#include "platform/slot_numbers.h"

namespace hs {

namespace {

// The last step of kinds 0..51.
constexpr int32_t kStepCounts[kTransitionKindCount] = {
    1,   16,  16,  16,  16,  32,  64,  300, 16,  16,  128, 52,  52,  80,  80,  120, 400, 600,
    600, 800, 800, 18,  32,  255, 255, 255, 511, 767, 600, 600, 800, 800, 90,  90,  32,  32,
    600, 800, 360, 360, 360, 360, 511, 255, 511, 767, 255, 0,   0,   800, 600, 0};
// Pins entries near the end of the table, so that a value added or lost before them fails to
// compile.
static_assert(kStepCounts[47] == 0 && kStepCounts[49] == 800 && kStepCounts[50] == 600);

constexpr int32_t kKindSystemOffset = 100;

}  // namespace

int32_t OtherPage(int32_t page) { return page == slot::kPageA ? slot::kPageB : slot::kPageA; }

void FlipPages() {
    TransitionState& t = g_transitionState;
    const int32_t oldBack = t.backPage;
    t.shownPage = oldBack;
    t.backPage = OtherPage(oldBack);
}

int32_t GetTransitionStepCount(int32_t kind) {
    // Kind 101 counts as 1, but 100 itself is not reduced and falls outside the table.
    if (kind > kKindSystemOffset) kind -= kKindSystemOffset;
    if (kind < 0 || kind >= kTransitionKindCount) return 0;
    return kStepCounts[kind];
}

int32_t GetTransitionProgressAt(int32_t range, uint32_t now) {
    const TransitionState& t = g_transitionState;
    if (range == 0 || now == t.startTime || t.duration == 0) return 0;
    const uint32_t elapsed = now - t.startTime;
    const double step = std::trunc(double(elapsed) / double(t.duration) * double(range));
    if (!(step >= double(std::numeric_limits<int32_t>::min()) && step <= double(std::numeric_limits<int32_t>::max())))
        return range + 1;
    return int32_t(step);
}

int32_t GetTransitionProgress(int32_t range) { return GetTransitionProgressAt(range, NowMs()); }

void FinishTransition() {
    TransitionState& t = g_transitionState;
    t.active = 0;
    FlipPages();
}

void CancelTransition() { g_transitionState.active = 0; }

void ShiftTransitionStart(uint32_t span) {
    // Moving the start by the length of the pause leaves the elapsed time, and so the step,
    // unchanged.
    if (g_transitionState.active) g_transitionState.startTime += span;
}

void ClearTransitionLiveLayer(int layer) {
    if (layer >= 1 && layer <= kLiveLayerCount) g_transitionState.liveLayers.live[layer - 1] = 0;
}

}  // namespace hs
