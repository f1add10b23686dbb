#include "script/frame_driver.h"

#include <algorithm>

#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "scene/compositor.h"
#include "scene/frame_overlays.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/effect_anim.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/transition_3d.h"
#include "scene/tweens.h"
#include "scene/weather.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/script_operands.h"
#include "state/wait_flags.h"
#include "text/captions.h"
#include "text/choice_window.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"
#include "script/sound_channels.h"
#include "text/message_window.h"
#include "text/novel_text.h"
#include "state/novel_page.h"
#include "state/script_variables.h"

namespace hs {

namespace {

constexpr uint32_t kStepMs = 15;
constexpr int32_t kMaxSteps = 8;

bool NoiseLayerVisible() {
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const LayerRecord& l = PictureLayer(k);
        if (l.visible && (l.tone == kToneNoiseBands || l.tone == kToneMonitorNoise)) return true;
    }
    return false;
}

// In novel mode the page stands in for the window, except while the window
// squeezes away after the switch into novel mode.
bool NovelPageDraws() { return IsNovelMode() && !(g_novelPage.modeSwitchAnimation && IsWindowAnimating()); }

// A zoomed layer is built from its own picture and cel: only those whose cel
// changed are built again.
void RebuildVisibleZooms(int32_t changedLayers) {
    for (int k = 0; k < kLayerCount; ++k) {
        LayerRecord& l = g_sceneLayers.layers[k];
        if (l.visible && l.zoomed && (changedLayers & (1 << k))) l.rebuild = 1;
    }
}

// What an effect animation or the ticker drew over is drawn again: bit 0 the
// message text (with the window kept by variable 996 too, unless
// `textOnlyWithMessage`) and the choice entries, bit 1 the choice window,
// bit 2 the face. Only while a message, the choice menu or the kept window is
// on show.
void RedrawUnderOverlays(int32_t bits, bool textOnlyWithMessage) {
    const bool message = g_messageState.messageActive != 0;
    const bool kept = Var(kVarKeepWindow) && IsMessageShown();
    const bool choices = IsChoiceMenuOpen();
    if (!bits || !(message || choices || kept)) return;
    if (bits & 1) {
        if (message || (kept && !textOnlyWithMessage)) {
            RedrawMessageText(1);
            RequestMessageRebuild();
        }
        if (choices) g_choiceMenu.redrawEntries = 1;
    }
    if ((bits & 2) && choices) g_choiceMenu.redrawWindow = 1;
    if (bits & 4) MarkFaceForRedraw();
}

// The window (or, in novel mode, the page) drawn; `forcedOn` draws it even
// without an active message.
void DrawWindowOrPage(const FrameSteps& fs, uint32_t elapsed, bool forcedOn) {
    if (NovelPageDraws())
        DrawNovelText(fs.cappedSteps, 0, elapsed);
    else
        DrawMessageWindow(fs.cappedSteps, forcedOn ? 1 : 0, elapsed);
}

// Step 6.2: something holds the window's own frame (a transition, a tween, a
// screen effect, a pause, a sound the script waits on, a click wait), and
// only these draws happen.
void DrawHeldWindow(const FrameSteps& fs, uint32_t elapsed, bool transitionRan) {
    // The open or close squeeze goes on, one step a frame.
    bool drawn = false;
    if (IsWindowAnimating()) {
        DrawWindowOrPage(fs, elapsed, false);
        drawn = true;
    }
    if (Var(kVarKeepWindow) && IsMessageShown()) {
        // The script keeps the window: the last message stays over the
        // transition. A squeeze drawn above has had its step already.
        if (BacklogHasEntries()) {
            if (NovelPageDraws()) {
                DrawNovelText(fs.cappedSteps, 0, elapsed);
            } else {
                if (!drawn) DrawMessageWindow(fs.cappedSteps, 1, elapsed);
                DrawFaceImage();
            }
        }
        if (transitionRan && !IsTransitionActive()) MarkMessageWindowShown();
    } else if (!drawn && !transitionRan && TweenLetsScriptRun()) {
        // The script runs under the tween: its message is shown as usual.
        DrawWindowOrPage(fs, elapsed, true);
        DrawFaceImage();
        DrawClickWaitIcon();
    }
}

}  // namespace

FrameSteps ComputeFrameSteps(uint32_t elapsed) {
    FrameSteps fs;
    fs.steps = int32_t(std::min<uint32_t>(elapsed / kStepMs, INT32_MAX));
    if (fs.steps == 0) fs.steps = 1;
    fs.cappedSteps = std::min(fs.steps, kMaxSteps);
    return fs;
}

bool BeginFramePass(uint32_t elapsed, FramePass& pass) {
    pass.fs = ComputeFrameSteps(elapsed);
    // The choice window is handed the menu's redraw flags as they stood
    // before the effects of this frame could set them.
    pass.choiceRedrawEntries = g_choiceMenu.redrawEntries;
    pass.choiceRedrawWindow = g_choiceMenu.redrawWindow;

    if (Is3DModeOn()) {
        Draw3DFrame(elapsed);
        OutputScreenImage();
        return false;
    }

    pass.movieMode = g_movie.playMode;
    const int32_t noRewind = Var(kVarMovieNoRewind);
    if (pass.movieMode == kMovieBackground)
        UpdateMovie(g_movie, SlotSurface(slot::kBackgroundPicture), kScreenRect, noRewind);
    if (pass.movieMode == kMoviePictureView)
        UpdateMovie(g_movie, SlotSurface(slot::kPictureView), g_sceneTweens.view.pictureRect, noRewind);
    pass.fullScreenMovie = IsFullScreenMovie(pass.movieMode);
    return true;
}

void FinishScreenReturn() {
    g_compositor.ScreenReturning = 0;
    ComposeScene(0);
    FlipPages();
    ResumeGameClock(0);
}

void ComposeGameFrame(const FramePass& pass, uint32_t elapsed, uint32_t now, int32_t forceSkip) {
    const FrameSteps& fs = pass.fs;
    const int32_t movieMode = pass.movieMode;
    const bool fullScreenMovie = pass.fullScreenMovie;
    const int32_t noRewind = Var(kVarMovieNoRewind);
    const int32_t choiceRedrawEntries = pass.choiceRedrawEntries;
    const int32_t choiceRedrawWindow = pass.choiceRedrawWindow;
    bool messageRedraw = false;
    bool transitionRan = false, tweensRan = false, screenEffectRan = false;
    {  // steps 4 to 6
        const bool transition = IsTransitionActive();
        transitionRan = transition;
        tweensRan = g_sceneTweens.move.active || g_sceneTweens.zoom.active || PictureViewMoving();
        if (fullScreenMovie) {
            if (UpdateMovie(g_movie, SlotSurface(slot::kScreenImage), kScreenRect, noRewind)) {
                EndMovie(g_movie);
                ComposeScene(0);
                FlipPages();
                CopyShownPageToScreen();
                messageRedraw = true;
            }
        } else {
            int32_t celLayers = 0;
            bool celChanged = false, noise = false, dirty = false, forced = false;
            if (transition) {
                if (IsSceneMovie(movieMode)) ComposeScene(0);
                RunTransition();
                if (Var(kVarKeepWindow)) messageRedraw = true;
            } else {
                celLayers = AdvanceLayerAnimations(0, now);
                celChanged = celLayers != 0;
                noise = NoiseLayerVisible();
            }
            if (PictureViewMoving()) {
                UpdatePictureView(now);
                dirty = true;
            }
            if (!transition) {
                if (g_sceneTweens.move.active && UpdateLayerTweens(now)) {
                    ApplyVoicePan();
                    dirty = true;
                }
                if (g_sceneTweens.zoom.active && UpdateLayerZooms(now)) dirty = true;
                if (IsSceneMovie(movieMode)) dirty = messageRedraw = true;
                if (IsFogRunning() && Var(kVarColorEffect) != 6) dirty = messageRedraw = true;
                if (Var(kVarColorEffect) == 7) forced = messageRedraw = true;
            }
            if (dirty || forced) {
                ComposeScene(0);
                FlipPages();
            }
            const bool moving = g_sceneTweens.move.active || g_sceneTweens.zoom.active || PictureViewMoving();
            if ((celChanged || noise) && !moving && !transition) {
                if (celChanged) RebuildVisibleZooms(celLayers);
                ComposeScene(0);
                messageRedraw = true;
                FlipPages();
            }
            if (!transition) CopyShownPageToScreen();
            if (IsFogRunning()) AdvanceFog(elapsed);
        }

        // Step 5: the layers above the scene.
        if (IsFairyEffectRunning()) {
            DrawFairyEffect(elapsed);
            messageRedraw = true;
        }
        messageRedraw |= UpdateWeather(fs.cappedSteps) != 0;
        Rect areas[3];
        OverlayRedrawAreas(true, areas);
        RedrawUnderOverlays(DrawEffectAnims(areas, now), false);
        if (TickerExists()) {
            AdvanceTicker(fs.cappedSteps);
            OverlayRedrawAreas(false, areas);
            RedrawUnderOverlays(DrawTicker(areas), true);
        }
        for (int n = 0; n < kCrosshairCount; ++n) {
            messageRedraw |= DrawCrosshair(n) != 0;
            AdvanceCrosshair(n, elapsed);
        }
        if (messageRedraw) {
            RedrawMessageText(1);
            RequestMessageRebuild();
            MarkFaceForRedraw();
        }
        // An effect the script waits for while it keeps the window: the
        // window is drawn as held until it ends.
        screenEffectRan = ScreenEffectRepeating() && Var(kVarKeepWindow);
        UpdateScreenEffect(fs.cappedSteps);
        const bool heldByEffect = screenEffectRan && IsScreenEffectRunning();
        if (DrawFrameOverlay(elapsed) && !g_messageState.clearRequest) {
            RedrawMessageText(1);
            RequestMessageRebuild();
            MarkFaceForRedraw();
        }

        // Step 6: the message window and choices.
        bool choiceDrawn = false;
        if (!transitionRan && !tweensRan && !heldByEffect && !g_waitFlags.autoPause &&
            !IsSoundEffectChannelBusy() && !g_waitFlags.clickWait) {
            DrawChoiceWindow(fs.cappedSteps, choiceRedrawEntries, choiceRedrawWindow);
            choiceDrawn = true;
            if (NovelPageDraws())
                DrawNovelText(fs.cappedSteps, 0, elapsed);
            else
                DrawMessageWindow(fs.cappedSteps, 0, elapsed);
            DrawFaceImage();
            DrawClickWaitIcon();
        } else {
            DrawHeldWindow(fs, elapsed, transitionRan);
        }
        StartTweensIfTextTriggered();
        if (IsChoiceDrawPending()) {
            DrawChoiceWindow(fs.steps, 1, 1);
            choiceDrawn = true;
        }
        if (!choiceDrawn) AdvanceChoiceFadeOut(fs.cappedSteps);
        DrawSkipAutoIndicators(elapsed, forceSkip);
        for (int c = 0; c < kCaptionCount; ++c) DrawCaption(c, elapsed);
        if (screenEffectRan && !IsScreenEffectRunning()) RequestMessageRebuild();
    }
}

void DrawOverlayPictureStep(uint32_t now) {
    if (IsOverlayPictureShown()) DrawOverlayPicture(now);
}

}  // namespace hs
