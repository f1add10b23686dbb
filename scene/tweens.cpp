/*
 * Moves, shakes, zooms, turns and hides the scene layers over time, and slides the picture view.
 * SetLayerMove and SetLayerZoom write the parameters of one layer; CommitLayerTweens, or the text
 * trigger, then starts the clock shared by all moves or all zooms. Each update waits for the
 * common delay, then for the layer's own, and computes the position from the stored start values,
 * so rounding does not add up. Hurrying and clicking change only delays, durations and flags, and
 * the next update carries them out. A tween turns inactive when no layer takes part any more.
 */
#include "scene/tweens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/clock.h"
#include "host/random.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "state/typewriter.h"
#include "state/frame_tick.h"
#include "state/script_variables.h"
#include "state/wait_flags.h"
#include "text/message_window.h"

namespace hs {

// Both curves keep 0 and 1 where they are. At p = 0.5, easing 1 gives 0.75 and slows towards the
// end, easing 2 gives 0.25 and starts slowly; other values are linear.
double EaseProgress(int32_t easing, double p) {
    if (easing == 1) return 1.0 - (1.0 - p) * (1.0 - p);
    if (easing == 2) return p * p;
    return p;
}

namespace {

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The end of a fade out: the layer is hidden and its picture forgotten.
void HideAfterFadeOut(LayerRecord& l, int32_t fade) {
    l.visible = 0;
    l.fillColour = fade == -1 ? 0u : kFillWhite;
    std::memset(l.name, 0, sizeof l.name);
}

// A shake offset of amplitude a: -(a >> 1) .. a - (a >> 1). The sign of the
// amplitude does not matter (a negative one would divide by zero at -1).
int32_t ShakeOffset(int16_t amplitude) {
    const int32_t a = std::abs(int32_t(amplitude));
    // Amplitude 5 gives offsets from -2 to 3. The + 1 also keeps the divisor above zero for
    // amplitude 0.
    return NextRandom() % (a + 1) - (a >> 1);
}

// The common delay; true once the layers may move, with `e` the time since.
bool PassDelay(LayerTween& t, uint32_t now, uint32_t& e, bool zoomTween) {
    e = now - t.start;
    if (!t.delayPending) return true;
    // Until the delay is over, both updates return 0 and touch no layer.
    if (e < t.delay) return false;
    t.delayPending = 0;
    for (LayerRecord& l : g_sceneLayers.layers) {
        // Participants that are still hidden appear once the delay has passed.
        const bool takesPart = zoomTween ? (l.zooming || l.zoomed) : l.moving;
        if (takesPart && !l.visible) l.visible = 1;
    }
    // The start moves to the moment the delay ran out, not to now, so a late pass loses no time:
    // with a delay of 300 and a pass at 320, the layers begin with e = 20.
    t.start = now - (e - t.delay);
    e -= t.delay;
    return true;
}

void RecomputeZoomGeometry(int layer) {
    LayerRecord& l = Layer(layer);
    if (layer == 0) {
        const Point c = g_sceneLayers.anchors.backgroundZoomCentre;
        SetBackgroundZoom(l.scaleX, l.scaleY, c.x, c.y);
    } else {
        // Picture layers count from 0 here, hence layer - 1; the background is zoomed about its
        // centre anchor instead.
        SetLayerGeometry(layer - 1, l.scaleX, l.scaleY, l.angle);
    }
}

// Fills or copies the fade source slot for the background's two fades.
void FillFadeSource(bool copyShown, bool black) {
    const int32_t slotNo = slot::kFadeSource;
    // A fade in needs the picture that is on the screen now, so the slot is made at screen size
    // and filled from the shown page. Otherwise a surface that already exists is filled with one
    // colour, and an empty slot is left alone.
    if (copyShown) {
        CreateSlotSurface(slotNo, kScreenW, kScreenH);
        CopySlot(slotNo, g_transitionState.shownPage);
        return;
    }
    if (SlotSurface(slotNo)) FillSlot(slotNo, black ? 0u : kFillWhite);
}

}  // namespace

// ---- Setting up and committing ---------------------------------------------

bool SetLayerMove(int32_t code, int16_t dx, int16_t dy, uint32_t duration, int32_t fade, uint32_t fadeDuration,
                  uint32_t delay) {
    int layer = -1;
    int32_t shake = 0;
    if (code >= 0 && code < kLayerCount) {
        layer = code;
    } else if (code >= 101 && code <= 106) {
        // Codes 101 to 106 shake picture layers 1 to 6, so 103 shakes layer 3. The background has
        // no shake code, and an unknown code returns false with no layer changed.
        layer = code - 100;
        shake = 1;
    }
    if (layer < 0) return false;
    LayerRecord& l = Layer(layer);
    l.moving = duration != 0;
    l.shake = shake;
    l.moveDirection = 0;
    l.moveDx = dx;
    l.moveDy = dy;
    l.moveDuration = duration;
    l.moveFade = fade;
    l.fadeDuration = fadeDuration;
    l.moveDelay = delay;
    // The background moves by shifting the part of its picture that is shown, the other layers by
    // shifting their place on the screen.
    l.moveStartRect = layer == 0 ? l.srcRect : l.dstRect;
    if (layer == 0) l.visible = 1;
    return true;
}

void SetLayerZoom(int layer, double toX, double toY, int32_t rotateForward, double angleAmount, uint32_t duration,
                  int32_t fade, uint32_t fadeDuration, uint32_t delay) {
    LayerRecord& l = Layer(layer);
    l.zooming = duration != 0;
    // The present scale and angle become the start, so a zoom set during another one goes on from
    // where the layer stands.
    l.zoomFromX = l.scaleX;
    l.zoomFromY = l.scaleY;
    l.zoomToX = toX;
    l.zoomToY = toY;
    l.angleFrom = l.angle;
    l.rotateForward = rotateForward;
    // The angle is an amount to turn by, while toX and toY are the scales to arrive at.
    l.angleAmount = angleAmount;
    l.zoomDuration = duration;
    l.zoomFade = fade;
    l.zoomFadeDuration = fadeDuration;
    l.zoomDelay = delay;
    l.zoomFromCentreX = g_sceneLayers.anchors.backgroundZoomCentre.x;
    l.zoomFromCentreY = g_sceneLayers.anchors.backgroundZoomCentre.y;
    if (layer == 0) l.visible = 1;
}

void PrepareFadeSource(uint32_t bits) {
    const LayerRecord& bg = Layer(0);
    const bool move = bits & kTweenMove, zoom = bits & kTweenZoom;
    const bool fadeIn = (move && bg.moveFade > 0) || (zoom && bg.zoomFade > 0);
    bool black;
    if (move && zoom)
        black = bg.moveFade == -1 || bg.zoomFade == -1;
    else if (move)
        black = bg.moveFade != -2;
    else
        black = bg.zoomFade == -1;
    FillFadeSource(fadeIn, black);
}

void CommitLayerTweens(uint32_t bits, uint32_t delay, int32_t scriptMayRun, int32_t easing, int32_t hurryMode,
                       bool hurried, uint32_t now) {
    for (LayerTween* t : {&g_sceneTweens.move, &g_sceneTweens.zoom}) {
        if (!(bits & (t == &g_sceneTweens.move ? kTweenMove : kTweenZoom))) continue;
        t->delay = delay;
        t->delayPending = delay != 0;
        t->active = 1;
        t->start = now;
        t->scriptMayRun = scriptMayRun != 0;
        t->easing = easing;
    }
    // Must follow the loop above, because hurrying shortens the common delay or clears its pending
    // flag, and the loop would overwrite both.
    if (hurried) HurryLayerTweens(hurryMode, bits);
    PrepareFadeSource(bits);
    if (g_scriptVariables.values[kVarKeepWindow] == 0) HideMessageWindow();
    for (LayerRecord& l : g_sceneLayers.layers) l.changed = 0;
}

// ---- Running ---------------------------------------------------------------

int32_t UpdateLayerTweens(uint32_t now) {
    MoveTween& t = g_sceneTweens.move;
    uint32_t e = 0;
    if (!PassDelay(t, now, e, false)) return 0;
    bool skipped[kLayerCount] = {};
    for (int layer = 0; layer < kLayerCount; ++layer) {
        LayerRecord& l = Layer(layer);
        if (!l.moving) continue;
        // The layer's own delay counts from the end of the common one, so the two add up.
        if (e < l.moveDelay) {
            skipped[layer] = true;
            continue;
        }
        // A duration of 0 fails this test at once and goes to the end branch; FinishTweensOnClick
        // relies on that to land the layers on their final places.
        if (e - l.moveDelay < l.moveDuration) {
            const double p = EaseProgress(t.easing, double(e - l.moveDelay) / double(l.moveDuration));
            // The cast cuts towards zero, so a move by -5 is at -2 when p is 0.5.
            const int32_t ox = int32_t(p * l.moveDx), oy = int32_t(p * l.moveDy);
            if (layer == 0) {
                l.srcRect = OffsetRect(l.moveStartRect, ox, oy);
            } else if (l.shake) {
                // A shake ignores the progress and takes a new random offset from the start place
                // on each pass. moveDx and moveDy are amplitudes here, and an axis with amplitude
                // 0 stays still.
                if (l.moveDx != 0) {
                    const int32_t r = ShakeOffset(l.moveDx);
                    l.dstRect.left = l.moveStartRect.left + r;
                    l.dstRect.right = l.moveStartRect.right + r;
                }
                if (l.moveDy != 0) {
                    const int32_t r = ShakeOffset(l.moveDy);
                    l.dstRect.top = l.moveStartRect.top + r;
                    l.dstRect.bottom = l.moveStartRect.bottom + r;
                }
            } else {
                l.dstRect = OffsetRect(l.moveStartRect, ox, oy);
            }
        } else {
            // A shake ends where it began, a move at its full offset, free of rounding from the
            // last step.
            const Rect end = l.shake ? l.moveStartRect : OffsetRect(l.moveStartRect, l.moveDx, l.moveDy);
            if (layer == 0)
                l.srcRect = end;
            else
                l.dstRect = end;
            if (l.moveFade < 0) HideAfterFadeOut(l, l.moveFade);
            l.moving = 0;
        }
    }
    for (int layer = 0; layer < kLayerCount; ++layer) {
        LayerRecord& l = Layer(layer);
        // Zoomed layers have rectangles derived from the ones just moved, so they are worked out
        // again. Layers still in their own delay have not moved and are left out.
        if (!l.zoomed || skipped[layer]) continue;
        // Kept from before the recomputation, to tell below whether the scaled picture has to be
        // built again.
        const Rect oldSrc = l.zoomSrcRect, oldDst = l.zoomDstRect;
        RecomputeZoomGeometry(layer);
        if (!l.onScreen) continue;
        if (layer > 0 && l.angle != 0.0) {
            // A turned picture depends on the size of its target, so a mere change of place needs
            // no rebuild; an unturned one is rebuilt when a different part of the source comes
            // into view.
            if (oldDst.Width() != l.zoomDstRect.Width() || oldDst.Height() != l.zoomDstRect.Height()) l.rebuild = 1;
        } else if (!SameRect(oldSrc, l.zoomSrcRect)) {
            l.rebuild = 1;
        }
    }
    bool anyMoving = false;
    for (const LayerRecord& l : g_sceneLayers.layers) anyMoving |= l.moving != 0;
    if (!anyMoving) t.active = 0;
    return 1;
}

int32_t UpdateLayerZooms(uint32_t now) {
    ZoomTween& t = g_sceneTweens.zoom;
    uint32_t e = 0;
    if (!PassDelay(t, now, e, true)) return 0;
    LayerZoomAnchors& anchors = g_sceneLayers.anchors;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        LayerRecord& l = Layer(layer);
        // A layer hidden by now, for example by the end of a fade out in a move, drops out of the
        // zoom so that it cannot keep the tween active.
        if (!l.visible) {
            l.zooming = 0;
            continue;
        }
        if (!l.zooming || e < l.zoomDelay) continue;
        const Point target = anchors.backgroundZoomTarget;
        if (e - l.zoomDelay < l.zoomDuration) {
            const double p = EaseProgress(t.easing, double(e - l.zoomDelay) / double(l.zoomDuration));
            l.scaleX = l.zoomFromX + p * (l.zoomToX - l.zoomFromX);
            l.scaleY = l.zoomFromY + p * (l.zoomToY - l.zoomFromY);
            if (layer > 0) {
                if (l.angleAmount != 0.0)
                    l.angle = l.rotateForward ? l.angleFrom + p * l.angleAmount : l.angleFrom - p * l.angleAmount;
            } else {
                auto centre = [&](int32_t from, int32_t to, double fromScale, double toScale, double scale) {
                    if (fromScale == toScale || from == to) return int32_t(from + p * (to - from));
                    // The centre follows the scale rather than time alone. From 0 to 100 with the
                    // scale going from 1 to 2, p = 0.5 gives scale 1.5 and centre 66, not 50; at p
                    // = 1 the two scales cancel and the target is met. The layer's scale must
                    // already be updated for this pass.
                    return int32_t(from + p * (to - from) * toScale / scale);
                };
                anchors.backgroundZoomCentre.x =
                    centre(l.zoomFromCentreX, target.x, l.zoomFromX, l.zoomToX, l.scaleX);
                anchors.backgroundZoomCentre.y =
                    centre(l.zoomFromCentreY, target.y, l.zoomFromY, l.zoomToY, l.scaleY);
            }
        } else {
            // The targets are assigned directly, so the end does not depend on the last computed
            // progress.
            l.scaleX = l.zoomToX;
            l.scaleY = l.zoomToY;
            if (l.zoomFade < 0) HideAfterFadeOut(l, l.zoomFade);
            l.zooming = 0;
            if (layer > 0) {
                if (l.angleAmount != 0.0)
                    l.angle = l.rotateForward ? l.angleFrom + l.angleAmount : l.angleFrom - l.angleAmount;
            } else {
                anchors.backgroundZoomCentre = target;
            }
        }
        if (!IsIdentityZoom(l.scaleX, l.scaleY, l.angle)) {
            l.zoomed = 1;
            RecomputeZoomGeometry(layer);
            if (l.onScreen) l.rebuild = 1;
        } else {
            // Back at plain size and angle a picture layer needs no scaled copy, so its mask and
            // its work surface are released.
            l.zoomed = 0;
            if (layer > 0) {
                l.zoomMask = MaskPlane{};
                FreeSlotSurface(slot::kLayerZoomWork + layer - 1);
            }
        }
    }
    bool anyZooming = false;
    for (const LayerRecord& l : g_sceneLayers.layers) anyZooming |= l.zooming != 0;
    if (!anyZooming) t.active = 0;
    return 1;
}

bool PictureViewMoving() { return g_sceneTweens.view.srcMoving || g_sceneTweens.view.dstMoving; }

void UpdatePictureView(uint32_t now) {
    PictureView& v = g_sceneTweens.view;
    if (!v.shown) return;
    if (v.srcMoving) {
        const uint32_t e = now - v.srcStart;
        // A duration of 0 counts as finished, which avoids the division, and the progress is held
        // at 1 when a pass comes late.
        const double p = v.srcDuration == 0 ? 1.0 : std::min(1.0, double(e) / double(v.srcDuration));
        const int32_t w = v.dstRect.Width(), h = v.dstRect.Height();
        v.srcRect.left = v.srcStartX + int32_t(p * v.srcDx);
        v.srcRect.top = v.srcStartY + int32_t(p * v.srcDy);
        // The source takes its size from the target and, further down, the target takes its size
        // from the source, so the view slides without being scaled.
        v.srcRect.right = v.srcRect.left + w;
        v.srcRect.bottom = v.srcRect.top + h;
        if (e >= v.srcDuration) v.srcMoving = 0;
    }
    if (v.dstMoving) {
        const uint32_t e = now - v.dstStart;
        const double p =
            EaseProgress(v.easing, v.dstDuration == 0 ? 1.0 : std::min(1.0, double(e) / double(v.dstDuration)));
        const int32_t w = v.srcRect.Width(), h = v.srcRect.Height();
        v.dstRect.left = v.dstStartX + int32_t(p * v.dstDx);
        v.dstRect.top = v.dstStartY + int32_t(p * v.dstDy);
        v.dstRect.right = v.dstRect.left + w;
        v.dstRect.bottom = v.dstRect.top + h;
        if (e >= v.dstDuration) {
            v.dstMoving = 0;
            // A view that was fading out is hidden when its movement ends.
            if (v.fadeDirection == -1) v.shown = 0;
        }
    }
}

// Mode 0 cuts delays and durations to a third, so 100 becomes 33; mode 2 drops the delays and sets
// each duration to 100 ms; other modes change nothing. The values of all layers are rewritten,
// including those that take no part.
void HurryLayerTweens(int32_t mode, uint32_t bits) {
    for (uint32_t bit : {kTweenMove, kTweenZoom}) {
        if (!(bits & bit)) continue;
        LayerTween& t = bit == kTweenMove ? g_sceneTweens.move : g_sceneTweens.zoom;
        for (LayerRecord& l : g_sceneLayers.layers) {
            uint32_t& delay = bit == kTweenMove ? l.moveDelay : l.zoomDelay;
            uint32_t& duration = bit == kTweenMove ? l.moveDuration : l.zoomDuration;
            int32_t& takesPart = bit == kTweenMove ? l.moving : l.zooming;
            if (mode == 0) {
                delay /= 3;
                duration /= 3;
            } else if (mode == 2) {
                // Hidden participants normally appear when PassDelay sees the common delay end.
                // Mode 2 clears that delay below, so this never happens for them and they are
                // taken out instead.
                if (takesPart && !l.visible) takesPart = 0;
                delay = 0;
                duration = 100;
            }
        }
        if (mode == 0) t.delay /= 3;
        if (mode == 2) t.delayPending = 0;
    }
}

// Starts the moves and zooms that layers already have set up, from the moment the text reaches its
// trigger. The common delay is dropped, the layers' own delays stay, and the script may run on
// meanwhile.
void StartTweensOnTextTrigger(uint32_t now) {
    bool moving = false, zooming = false;
    for (const LayerRecord& l : g_sceneLayers.layers) {
        moving |= l.moving != 0;
        zooming |= l.zooming != 0;
    }
    uint32_t bits = 0;
    const int32_t easing = g_scriptVariables.values[kVarTweenEasing];
    for (LayerTween* t : {&g_sceneTweens.move, &g_sceneTweens.zoom}) {
        const bool isMove = t == &g_sceneTweens.move;
        // A tween without a participating layer is not started and its bit stays clear, so the
        // hurry below passes it over.
        if (!(isMove ? moving : zooming)) continue;
        t->delay = 0;
        t->delayPending = 0;
        t->active = 1;
        t->start = now;
        t->scriptMayRun = 1;
        t->easing = easing;
        bits |= isMove ? kTweenMove : kTweenZoom;
    }
    HurryLayerTweens(g_scriptVariables.values[kVarTweenMode], bits);
    const LayerRecord& bg = Layer(0);
    FillFadeSource(bg.moveFade > 0 || bg.zoomFade > 0, bg.moveFade == -1 || bg.zoomFade == -1);
    for (LayerRecord& l : g_sceneLayers.layers) l.changed = 0;
}

void StartTweensIfTextTriggered() {
    if (!g_typewriter.tweenTriggerReached) return;
    // Cleared before the start, so one trigger starts the tweens once.
    g_typewriter.tweenTriggerReached = 0;
    StartTweensOnTextTrigger(NowMs());
}

bool FinishTweensOnClick(int32_t messageActive) {
    const MoveTween& m = g_sceneTweens.move;
    const ZoomTween& z = g_sceneTweens.zoom;
    // A move that lets the script run can still be finished by a click when no message is active;
    // a zoom that lets the script run cannot. Neither can be while its common delay is pending.
    const bool moveMay = m.active && !m.delayPending && (!m.scriptMayRun || !messageActive);
    const bool zoomMay = z.active && !z.delayPending && !z.scriptMayRun;
    if (!moveMay && !zoomMay) return false;
    // Once either tween may be finished, the layers of both are cut short. Nothing moves here: the
    // next update finds durations of 0 and puts the layers at their ends, with the fade outs and
    // flags that belong to it.
    for (LayerRecord& l : g_sceneLayers.layers) {
        if (l.moving) {
            l.moveDelay = 0;
            l.moveDuration = 0;
        }
        if (l.zooming) {
            l.zoomDelay = 0;
            l.zoomDuration = 0;
        }
    }
    return true;
}

bool TweenLetsScriptRun() {
    const MoveTween& m = g_sceneTweens.move;
    const ZoomTween& z = g_sceneTweens.zoom;
    return (m.active && m.scriptMayRun) || (z.active && z.scriptMayRun);
}

// Not the opposite of TweenLetsScriptRun: with no tween active both are false, and with a move
// that lets the script run beside a zoom that does not, both are true.
bool TweenHoldsScript() {
    const MoveTween& m = g_sceneTweens.move;
    const ZoomTween& z = g_sceneTweens.zoom;
    return (m.active && !m.scriptMayRun) || (z.active && !z.scriptMayRun);
}

}  // namespace hs
