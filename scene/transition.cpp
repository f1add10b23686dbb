/*
 * Runs screen transitions from the record in g_transitionState. Starting one fills in the record;
 * each later pass may shorten it, works out the step from the clock, draws a mix of old and new
 * page into the screen image, and swaps the pages once the last step is reached. With no
 * transition running, or when one has just ended by its step, a pass copies the shown page to the
 * screen instead. The live picture layers come last, after their animations have advanced.
 */
#include "scene/transition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "host/clock.h"
#include "platform/blend.h"
#include "platform/render_device.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/frame_overlays.h"
#include "scene/layer_animation.h"
#include "state/scene_layers.h"
#include "scene/runner_transitions.h"
#include "scene/table_transitions.h"
#include "scene/transition_3d.h"
#include "state/system_planes.h"
#include "state/script_variables.h"
#include "scene/weather.h"
#include "state/wait_flags.h"
#include "state/hurry.h"
#include "state/message_state.h"

namespace hs {

namespace {

constexpr uint32_t kEffectSkipAtOnce = 2;

// Step 2 of a pass: the effect skip, while no step above 0 has been computed.
void ApplyEffectSkip(TransitionState& t) {
    const bool lock = g_waitFlags.inputLock != 0;
    const bool skip = IsSkipping(g_messageState);
    const int32_t effectSkip = g_settings.values[kEffectSkip];
    // The input lock holds back the player's setting but not the message skip, which cuts the
    // transition even while input is locked.
    if (!((!lock && effectSkip != 0 && t.kind != 0) || skip)) return;
    if (Var(kVarKeepWindow) != 0 || (!lock && uint32_t(effectSkip) == kEffectSkipAtOnce) || skip) {
        t.kind = 0;
        t.duration = 0;
    } else {
        // This runs again on each pass whose stored step is still 0, so a long duration can be
        // halved more than once: 1000, 500, 250.
        t.duration >>= 1;
        // A duration halved to nothing would leave the step at 0 for ever:
        // a kind that ends by its step ends now, as the skip that asked for it would.
        if (t.duration == 0 && TransitionKindEndsByStep(t.kind)) t.kind = 0;
    }
    // The overlay fade was started with the full duration, so it has to be told the shortened one
    // to end together with the picture.
    SetFrameOverlayFadeDuration(t.duration);
}

// Step 6 of a pass: no transition (any more), the shown page on the screen.
void ShowShownPage() {
    CopyShownPageToScreen();
    if (IsWeatherOn()) {
        // Value 2 asks for the weather to stop with the transition; the variable is cleared either
        // way, so a request acts once.
        if (Var(kVarWeatherTransition) == 2) SwitchWeatherOff();
        g_scriptVariables.values[kVarWeatherTransition] = 0;
    }
}

// Step 8: the animated picture layers again over the transition's picture.
void DrawLiveLayers() {
    TransitionState& t = g_transitionState;
    TransitionLiveLayers& live = t.liveLayers;
    if (live.overlayActive != 1) return;
    // After the end the cels go onto the page that the flip has just made the shown one.
    const int32_t target = t.active ? slot::kScreenImage : t.shownPage;
    for (int i = 1; i <= kLiveLayerCount; ++i) {
        const LayerRecord& l = Layer(i);
        if (!l.visible || live.live[i - 1] != 1) continue;
        const int32_t base = LayerBaseSlot(i);
        const Point at{l.dstRect.left, l.dstRect.top};
        if (l.mask)
            BlendSurfaces(Size{l.srcRect.Width(), l.srcRect.Height()}, Point{l.srcRect.left, l.srcRect.top}, target,
                          target, base, at, at, 0, l.mask.plane, kBlendMask | (l.additive ? kBlendAdditive : 0u));
        const LayerAnimation& anim = Animation(i);
        // The list holds pointers into src and dst, so both arrays must outlive RunBlitList; the
        // extra entry is room for the blank one that ends the list.
        BlitListEntry list[kAnimSequenceCount + 1];
        Rect src[kAnimSequenceCount];
        Rect dst[kAnimSequenceCount];
        int n = 0;
        for (int s = 0; s < kAnimSequenceCount; ++s) {
            const int32_t cel = CurrentCel(i, s);
            if (!cel) continue;
            const YipFrame& f = anim.frames[cel];
            src[n] = Rect{0, 0, f.width, f.height};
            dst[n] = PlacedRect(int64_t(at.x) + f.x, int64_t(at.y) + f.y, f.width, f.height);
            list[n] = BlitListEntry{target, base + cel, &src[n], &dst[n], f.keyFlag ? kBltSrcColorKey : 0u};
            ++n;
        }
        list[n] = BlitListEntry{};
        RunBlitList(list);
    }
    // The overlay closes with the transition, and the flags are set afresh from the layers that
    // are animated now.
    if (!t.active) {
        live.overlayActive = 0;
        for (int i = 1; i <= kLiveLayerCount; ++i) live.live[i - 1] = Layer(i).animated ? 1 : 0;
    }
}

// Step 3: draws the kind; true when the transition ended in it.
bool DrawKind(TransitionState& t, uint32_t now) {
    const int32_t kind = t.kind;
    const int32_t oldPage = OtherPage(t.backPage), newPage = t.backPage;
    if (kind == 0) {
        FinishTransition();
        return true;
    }
    if (kind >= 1 && kind <= kTableTransitionCount) {
        const int32_t count = GetTransitionStepCount(kind);
        const int32_t s = GetTransitionProgressAt(count, now);
        t.step = s;
        // The last step is never drawn, because the flip shows the whole new page instead. Kind 1
        // has 16 steps: with a duration of 800, 750 ms give step 15, which is drawn, and 800 ms
        // give 16, which ends it.
        if (s >= count) {
            FinishTransition();
            return true;
        }
        kTransitionTable[kind](slot::kScreenImage, newPage, oldPage, s);
        return false;
    }
    int32_t range = 0, endStep = 0;
    if (!RunnerKindRange(kind, range, endStep)) return false;  // drawn elsewhere, or nothing
    RunnerStep pass;
    pass.kind = kind;
    // Must be read before t.step is overwritten below; it stays true on further passes until a
    // step above 0 has been stored.
    pass.firstPass = t.step == 0;
    pass.p255 = GetTransitionProgressAt(255, now);
    pass.step = GetTransitionProgressAt(range, now);
    pass.oldPage = oldPage;
    pass.newPage = newPage;
    t.step = pass.step;
    if (pass.step >= endStep) {
        FreeRunnerWorkSurfaces(kind);
        FinishTransition();
        return true;
    }
    DrawRunnerTransition(pass);
    return false;
}

}  // namespace

void CopyShownPageToScreen() { CopySlot(slot::kScreenImage, g_transitionState.shownPage); }

bool TransitionKindEndsByStep(int32_t kind) {
    int32_t range = 0, endStep = 0;
    return (kind >= 1 && kind <= kTableTransitionCount) || RunnerKindRange(kind, range, endStep);
}

void StartTransition(int32_t kind, uint32_t duration) {
    TransitionState& t = g_transitionState;
    t.active = 1;
    t.step = 0;
    t.kind = kind;
    t.duration = duration;
    t.startTime = NowMs();
    if (kind == kTransitionKind3D) Start3DTransition(kind, duration, t.shownPage, t.backPage);
    StartFrameOverlayFade(duration);
}

void RunTransition() {
    TransitionState& t = g_transitionState;
    // One clock reading serves the step, the hold limit and the layer animations, so they agree
    // within a pass.
    const uint32_t now = NowMs();
    bool showShown = !t.active;
    if (t.active) {
        if (t.step == 0) ApplyEffectSkip(t);
        if (DrawKind(t, now)) {
            showShown = true;
        } else if (t.holdLimit != 0 && now - t.startTime >= t.holdLimit) {
            // The frame just drawn stays on the screen this once.
            FreeRunnerWorkSurfaces(t.kind);
            FinishTransition();
        }
    }
    if (showShown) ShowShownPage();
    AdvanceLayerAnimations(1, now);
    DrawLiveLayers();
}

void SkipTransition() {
    if (!IsTransitionActive()) return;
    RunTransition();
    // The shown page is looked up after the pass, since the pass may have flipped the pages.
    CopySlot(g_transitionState.shownPage, slot::kScreenImage);
}

}  // namespace hs
