/*
 * Composes a skinned text box and puts it on the screen image frame by frame. The screen under the
 * window, the skin's base and overlay and the name box go into a backdrop slot; the window slot
 * starts as a copy of that, gets the text laid in and is copied to the screen, where the buttons
 * follow on top. A rebuild happens on request only, while an opening or closing squeeze bypasses
 * both slots and draws straight onto the screen. Buttons and indicators share one fade scheme, in
 * which an entry either runs between two alphas or stands fully on or off. A skin has to be loaded
 * before the window, its buttons or its indicators are drawn, and the face waits until a squeeze
 * has ended.
 */
#include "text/message_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/bytes.h"
#include "host/clipboard.h"
#include "host/cp932.h"
#include "platform/alpha_plane.h"
#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/message_box.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "state/frame_tick.h"
#include "state/typewriter.h"
#include "state/system_planes.h"
#include "state/input_routing.h"
#include "state/script_variables.h"
#include "state/script_state.h"
#include "state/script_sound.h"
#include "platform/screen_sounds.h"
#include "state/noted_voices.h"
#include "state/wait_flags.h"
#include "text/choice_window.h"
#include "text/line_layout.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"
#include "text/novel_text.h"
#include "state/novel_page.h"
#include "text/read_flags.h"
#include "text/text_fade.h"
#include "state/backlog.h"
#include "state/choice_menu.h"
#include "state/save_requests.h"

namespace hs {

namespace {

constexpr int32_t kScreenSlot = slot::kScreenImage;
constexpr int32_t kBackdropSlot = slot::kUnderMessageWindow;
constexpr int32_t kWindowSlot = slot::kMessageWindow;
constexpr int32_t kSqueezeSlot = slot::kEffectScratch;  // made and freed within one animation frame
constexpr int32_t kNameBoxPlainBytes = 20;
constexpr int32_t kNameBoxHead = 255;
constexpr int32_t kNameBoxSliceX = 243;
constexpr int32_t kNameBoxSlice = 12;
constexpr Point kClickIconAt{677, 147};
// The negative x makes the face stick out to the left of the window, so with the window at x 0 its
// first 47 columns lie off the screen and have to be cut.
constexpr Point kFaceAt{-47, 8};

const MessageState& Msg() { return g_messageState; }
int32_t Setting(int index) { return g_settings.values[index]; }

// An input lock overrides the setting: while it is held, effects run even for a player who skips
// them.
bool EffectsSkipped() { return Setting(kEffectSkip) != 0 && !g_waitFlags.inputLock; }
bool SkinLoaded() { return g_windowSkin.Loaded(); }
// The squeeze runs outside novel mode and for the switch into it; the novel
// page dims the screen in its own way.
bool Animates() {
    return !IsSkipping(Msg()) && !EffectsSkipped() && (!g_novelPage.novelMode || g_novelPage.modeSwitchAnimation);
}
bool HasFrame(int32_t k) { return g_windowSkin.HasFrame(k); }

Point WindowPos() {
    Point p;
    GetMessageWindowPos(p.x, p.y);
    return p;
}

// Rectangles that do not meet give one whose right or bottom lies before its left or top, so
// callers have to test the result before using it.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// A plain copy of `src` (in srcSlot) to (x, y) of destSlot, cut to both surfaces.
void CopyClipped(int32_t destSlot, int32_t x, int32_t y, int32_t srcSlot, Rect src) {
    // Cuts twice. The source cut shifts the destination by the same amount, then the destination
    // cut shifts the source back in step, so that each pixel still lands where the uncut copy
    // would have put it. Copying 0..800 to x -20 gives onDest.left 0, and clipped.left becomes 20.
    // A slot without a surface makes the call do nothing.
    Surface* d = SlotSurface(destSlot);
    const Surface* s = SlotSurface(srcSlot);
    if (!d || !s) return;
    Rect clipped = Intersect(src, s->Bounds());
    x += clipped.left - src.left;
    y += clipped.top - src.top;
    const Rect onDest = Intersect(Rect{x, y, x + clipped.Width(), y + clipped.Height()}, d->Bounds());
    if (onDest.Empty()) return;
    clipped.left += onDest.left - x;
    clipped.top += onDest.top - y;
    clipped.right = clipped.left + onDest.Width();
    clipped.bottom = clipped.top + onDest.Height();
    CopySurfaceRect(*d, onDest.left, onDest.top, *s, clipped, false);
}

// Lays a piece of skin frame k (source x srcX, width w; the whole frame when w
// is 0) through its mask scaled by `factor` (256 whole) at (x, y) of dest.
void LayFramePiece(int32_t dest, int32_t k, int32_t x, int32_t y, int32_t factor, int32_t srcX = 0, int32_t w = 0) {
    // A skin may hold fewer frames than the code names, so a frame that is not there is skipped
    // without an error. A factor of 0 would lay nothing and stops here too.
    if (!HasFrame(k) || factor <= 0) return;
    MaskPlane& mask = g_windowSkin.frameMask[k];
    const Rect& r = g_windowSkin.frameRect[k];
    if (w <= 0) w = r.Width();
    BlendThroughScaledMask(Size{w, r.Height()}, Point{srcX, 0}, dest, kSkinFirstSlot + k, Point{x, y}, mask.plane,
                           mask.width, mask.height, uint16_t(std::min(factor, 256)));
}

// Frame k at its own place in a window whose corner is `origin`.
void LayFrame(int32_t dest, int32_t k, Point origin, int32_t factor) {
    if (!HasFrame(k)) return;
    const Rect& r = g_windowSkin.frameRect[k];
    // The sums are taken in 64 bits so that a far-off window position cannot overflow before
    // FarClamp has seen it.
    LayFramePiece(dest, k, FarClamp(int64_t(origin.x) + r.left), FarClamp(int64_t(origin.y) + r.top), factor);
}

// Scaling works in 256ths, so 255 has to become 256 for a full alpha to leave the mask unchanged;
// lower values pass as they are.
int32_t OpacityFactor(int32_t alpha255) { return alpha255 >= 255 ? 256 : alpha255; }

// ---- Fades of buttons and indicators ----------------------------------------

void StartFade(FadeEntry& e, int32_t fromAlpha, bool in, uint32_t fullSpan) {
    // The span shrinks with the distance left to go, so a fade turned round halfway keeps its
    // speed. Fading in from 102 with a full span of 300 leaves a share of 153 and a span of 300 *
    // 153 / 255 = 180. When nothing is left to go the span is 0, the entry does not run, and its
    // picture simply stands on or off.
    fromAlpha = std::clamp(fromAlpha, 0, 255);
    const uint32_t share = uint32_t(in ? 255 - fromAlpha : fromAlpha);
    e.fadeStartAlpha = fromAlpha;
    e.fadeIn = in ? 1 : 0;
    e.fadeSpan = fullSpan * share / 255;
    e.running = e.fadeSpan > 0 ? 1 : 0;
    e.fade = ProgressCounter();
    if (e.running) StartProgressCounter(e.fade, 0, e.fadeSpan, 0);
}

// Once the counter has ended, the entry stops counting as running and drawing falls back to the
// button's state or the indicator's flag.
void StepFade(FadeEntry& e, uint32_t elapsedMs) {
    if (!e.running) return;
    AdvanceProgressCounter(e.fade, elapsedMs);
    if (!e.fade.running) e.running = 0;
}

// Goes from the start alpha to 255 or to 0 by the counter's ratio. From 102 at ratio 0.5, a fade
// in gives 102 + 76 = 178 and a fade out gives 102 - 51 = 51.
int32_t RunningAlpha(const FadeEntry& e) {
    const double r = std::clamp(GetProgressRatio(e.fade), 0.0, 1.0);
    if (e.fadeIn) return e.fadeStartAlpha + int32_t((255 - e.fadeStartAlpha) * r);
    return e.fadeStartAlpha - int32_t(e.fadeStartAlpha * r);
}

// ---- Button states -------------------------------------------------------------

bool ChoiceWithSkipAfter() { return IsChoiceMenuOpen() && Msg().skipAfterChoice; }

// The script variable counts only in a refresh, and only for button numbers up to kButtonSave; the
// update made each frame does not look at it. The skip button is off when the skip type is set and
// the current line has not been read before.
bool ButtonOff(int32_t number, bool refresh) {
    const bool saveLock = g_saveRequests.saveLock != 0;
    const bool timedWait = TimedWaitRuns();
    if (refresh && number <= kButtonSave && Var(kVarReadAsUnread) != 0) return true;
    switch (number) {
    case kButtonQuickLoad: return !g_saveFacts.quickSaveExists || saveLock;
    case kButtonQuickSave: return saveLock;
    case kButtonLoad: return !g_saveFacts.anySaveExists || saveLock;
    case kButtonSave: return saveLock;
    case kButtonBacklog: return !BacklogHasEntries() || timedWait;
    case kButtonVoiceReplay: return !CanReplayVoice() || IsSkipping(Msg());
    case kButtonSkip: return Setting(kSkipType) != 0 && !Msg().alreadyRead;
    case kButtonConfig:
    case kButtonHide: return timedWait;
    default: return false;
    }
}

// The quick-save button has no lasting state of its own: it counts as on for as long as its sound
// plays.
bool ButtonOn(int32_t number) {
    switch (number) {
    case kButtonQuickSave: return g_soundManager && g_soundManager->IsSlotPlaying(kQuickSaveSoundSlot);
    case kButtonAuto: return g_frameTick.autoMode.autoOn != 0;
    case kButtonSkip: return IsSkipping(Msg()) || ChoiceWithSkipAfter();
    default: return false;
    }
}

// The order of the tests is the priority: off beats hover, and hover beats on. A button without a
// picture for its on state stays normal instead of vanishing. A refresh leaves hover out, so the
// window opens with no button lit by the pointer. Button numbers start at 1, indices at 0.
int32_t WantedButtonState(int32_t index, bool refresh) {
    const int32_t number = index + 1;
    const WindowButton& b = g_messageWindow.buttons[index];
    if (ButtonOff(number, refresh)) return kButtonOff;
    if (!refresh && g_messageWindow.hoveredButton == number) return kButtonHover;
    if (ButtonOn(number) && b.entries[kButtonOn].slot >= 0) return kButtonOn;
    return kButtonNormal;
}

// During a change of state the old and the new picture both run and are both laid, which gives the
// cross-fade. Entries that do not run are drawn only if they are the current state, and then
// whole.
void DrawWindowButtons(Point origin) {
    for (const WindowButton& b : g_messageWindow.buttons) {
        for (int32_t s = 0; s < 4; ++s) {
            const FadeEntry& e = b.entries[s];
            if (e.slot < 0) continue;
            if (e.running)
                LayFrame(kScreenSlot, e.frame, origin, OpacityFactor(RunningAlpha(e)));
            else if (s == b.state)
                LayFrame(kScreenSlot, e.frame, origin, 256);
        }
    }
}

// ---- Drawing --------------------------------------------------------------------

void DrawNameBox(int32_t dest, int32_t opacity, int32_t nameBytes) {
    // The name box consists of two skin frames, each stretched by its own width. The limit passed
    // on is the room between the frame's left edge and the window's right edge, so a long name
    // cannot push the box out of the window.
    for (int32_t k : {int32_t(kFrameNameBox), int32_t(kFrameNameBox) + 1}) {
        if (!HasFrame(k)) continue;
        const Rect& r = g_windowSkin.frameRect[k];
        for (const NameBoxPiece& p : NameBoxPieces(r.Width(), nameBytes, kWindowWidth - r.left))
            LayFramePiece(dest, k, r.left + p.destX, r.top, OpacityFactor(opacity), p.srcX, p.width);
    }
}

// The backdrop (the screen under the window with the base, its overlay and,
// with `nameBox`, the speaker's name box), and the window image started from
// it. The text is laid over this backdrop, never over the text already in the
// window image: a glyph's soft edge laid twice would come out darker, and a
// reveal would leave other pixels than a redraw of the same text.
void RebuildBackdrop(Point origin, int32_t opacity, bool nameBox, int32_t nameBytes) {
    // The order matters: the screen piece has to be in place before the skin is blended over it.
    // The opacity setting thins the base and the name box, while the overlay is always laid whole.
    CopyClipped(kBackdropSlot, 0, 0, kScreenSlot, Rect{origin.x, origin.y, origin.x + kWindowWidth,
                                                      origin.y + kWindowHeight});
    LayFrame(kBackdropSlot, kFrameBase, Point{}, OpacityFactor(opacity));
    LayFrame(kBackdropSlot, kFrameOverlay, Point{}, 256);
    if (nameBox) DrawNameBox(kBackdropSlot, opacity, nameBytes);
    CopyClipped(kWindowSlot, 0, 0, kBackdropSlot, Rect{0, 0, kWindowWidth, kWindowHeight});
}

// The window image from the backdrop up: the name box and the name, and the
// text plane laid in whole on the next text draw.
void RebuildWindowImage(Point origin, int32_t opacity) {
    // The speaker is measured with a bound, so a name that fills its buffer is not read past the
    // end.
    const MessageState& m = Msg();
    RebuildBackdrop(origin, opacity, m.hasSpeaker != 0, int32_t(strnlen(m.speaker, kMessageTextSize - 1)));
    MessageRebuilt();
    // A new message starts on a clear plane with its speaker's name; later
    // rebuilds find the name in the plane already (glyphs drawn twice over
    // one another would not give the same picture).
    uint8_t* plane = MessageTextPlane();
    // Without a plane the pending flag stays set, so the clearing is made up for once there is
    // one.
    const bool newMessage = g_typewriter.clearPlanePending && plane;
    if (newMessage) {
        std::memset(plane, 0, size_t(kTextPlaneWidth) * kTextPlaneHeight);
        g_typewriter.clearPlanePending = 0;
    }
    if (m.hasSpeaker && newMessage) DrawSpeakerName(m, plane);
    // The window image has just been started afresh from the backdrop and holds no text, so the
    // next text draw has to lay in the whole plane, not just the new glyphs.
    g_typewriter.refreshWholeArea = 1;
}

// One frame of the open or close squeeze, straight onto the screen image.
void DrawWindowAnimationFrame(Point origin, int32_t opacity) {
    MessageWindowState& w = g_messageWindow;
    // The step count may pass the total, so it is capped before the ratio is taken. At step 3 of
    // 10, p is 0.3 while opening and 0.7 while closing. The total must not be 0 here;
    // WindowAnimationSteps keeps a computed one at 1 or more.
    const int32_t s = std::min(w.animSteps, w.animTotal);
    const double p = w.animOpening ? double(s) / w.animTotal : 1.0 - double(s) / w.animTotal;
    if (HasFrame(kFrameBase) && p > 0.0) {
        const Rect& r = g_windowSkin.frameRect[kFrameBase];
        // The height is at least one row, because it is a divisor below and the size of a new
        // surface. A base 222 high at p 0.3 gives 66 rows.
        const int32_t h = std::max(1, int32_t(r.Height() * p));
        const MaskPlane& mask = g_windowSkin.frameMask[kFrameBase];
        MaskPlane squeezed;
        const Surface* src = SlotSurface(kSkinFirstSlot + kFrameBase);
        // If the scratch mask or surface cannot be made, this frame goes without the base; the
        // overlay and the buttons are still drawn.
        if (src && MakeMaskPlane(r.Width(), h, squeezed) && CreateSlotSurface(kSqueezeSlot, r.Width(), h)) {
            Surface* dst = SlotSurface(kSqueezeSlot);
            const int32_t factor = int32_t(p * opacity);
            for (int32_t y = 0; y < h; ++y) {
                // Picks the nearest source row above: with 66 rows out of 222, row 1 takes source
                // row 3 and row 65 takes row 218. The result stays below the frame's height, so
                // neither the picture nor the mask is read past its last row.
                const int32_t sy = int32_t(int64_t(y) * r.Height() / h);
                // The row is copied raw, so the skin's surface and the scratch surface must have
                // the same bytes per pixel.
                std::memcpy(dst->Row(y), src->Row(sy), size_t(r.Width()) * size_t(dst->BytesPerPixel()));
                const uint8_t* mrow = mask.plane + size_t(sy) * size_t(mask.width);
                uint8_t* out = squeezed.plane + size_t(y) * size_t(r.Width());
                // The opacity is worked into the mask here, because the blend below takes the mask
                // as it is and has no factor of its own.
                for (int32_t x = 0; x < r.Width(); ++x) out[x] = uint8_t((int32_t(mrow[x]) * factor) >> 8);
            }
            // Half of the missing height goes above the strip, so the window opens from its middle
            // line: 66 rows out of 222 start 78 rows down.
            const Point at{origin.x + r.left, origin.y + r.top + (r.Height() - h) / 2};
            BlendSurfaces(Size{r.Width(), h}, Point{}, kScreenSlot, kScreenSlot, kSqueezeSlot, at, at, 0,
                          squeezed.plane, kBlendMask);
            FreeSlotSurface(kSqueezeSlot);
        }
    }
    LayFrame(kScreenSlot, kFrameOverlay, origin, int32_t(p * 255));
    // Buttons are not squeezed; they appear at their final places, in their current state, and
    // only gain or lose strength with p. Running fades are ignored here.
    for (const WindowButton& b : w.buttons) {
        const FadeEntry& e = b.entries[b.state];
        if (e.slot >= 0) LayFrame(kScreenSlot, e.frame, origin, int32_t(p * 256));
    }
}

// ---- Indicators -------------------------------------------------------------------

void SetIndicator(FadeEntry& e, int32_t& on, bool want) {
    if (want == (on != 0)) return;
    // The alpha has to be read before the flag changes, since an entry that does not run takes its
    // alpha from the old flag. An indicator turned round in mid-fade therefore goes on from what
    // it shows.
    const int32_t alpha = FadeEntryAlpha(e, on != 0);
    on = want ? 1 : 0;
    StartFade(e, alpha, want, kIndicatorFadeMs);
}

}  // namespace

// ---- Place and opacity ---------------------------------------------------------------

int32_t MessageWindowAlphaFor(int32_t msgAlpha) {
    // A setting of 5 gives 4 * 25.5 = 102, 11 gives 255, and 0 falls below the range and is held
    // to 0.
    return std::clamp(int32_t((msgAlpha - 1) * 25.5), 0, 255);
}
int32_t GetMessageWindowAlpha() { return MessageWindowAlphaFor(Setting(kMsgAlpha)); }

// Only the right and the bottom side are limited. Negative values pass through, so the window may
// hang over the left or top edge, and the clipped copies deal with that.
void MessageWindowPosFor(int32_t msgX, int32_t msgY, int32_t& x, int32_t& y) {
    x = msgX > 0 ? 0 : msgX;
    y = msgY + kWindowHeight > kScreenH ? kScreenH - kWindowHeight : msgY;
}

// ---- Skin --------------------------------------------------------------------------

void ReleaseMessageWindowSkin() {
    // The slots are freed while frameCount still tells how many there are. The buttons are set up
    // again last, from the emptied skin, so that they do not go on using freed slots.
    for (int32_t k = 0; k < g_windowSkin.frameCount; ++k) FreeSlotSurface(kSkinFirstSlot + k);
    ReleaseChoicePictures();
    g_windowSkin = MessageWindowSkin();
    for (int32_t i = 0; i < kWindowButtonCount; ++i) InitWindowButton(i);
}

int32_t LoadMessageWindowSkin(int32_t style) {
    // Asking for the style already in use costs nothing and requests no rebuild. Any other style
    // drops the old skin first, so after a failure there is no skin at all, not the former one.
    if (SkinLoaded() && g_windowSkin.style == style) return 1;
    ReleaseMessageWindowSkin();
    MessageWindowSkin& skin = g_windowSkin;
    char picture[32], masks[32], hit[32];
    std::snprintf(picture, sizeof picture, "WinBase%d.yip", int(style));
    std::snprintf(masks, sizeof masks, "WinBase%d.msk", int(style));
    std::snprintf(hit, sizeof hit, "Winip%d.msk", int(style));
    const int frames = GetYipFrameCount(FindPictureArchive(picture), picture);
    // Frames past the table would land in the slots of other roles.
    const int32_t count = std::min(frames, kSkinFrameCount);
    // The base frame is the least a skin has to have, as everything else is placed in relation to
    // it.
    bool ok = count > kFrameBase;
    skin.frameCount = 0;
    for (int32_t k = 0; ok && k < count; ++k) {
        YipFrame info;
        int depth = 0;
        ok = LoadImageToSlotWithInfo(picture, kSkinFirstSlot + k, k + 1, &info, &depth, FindPictureArchive(picture));
        // Counted before the result is looked at, so that a failed load still has the slot of this
        // frame released with the others.
        skin.frameCount = k + 1;
        if (!ok) break;
        skin.frameRect[k] = PlacedRect(info.x, info.y, info.width, info.height);
        // The base defines the window's corner; the other frames keep the offsets stored with them
        // and are placed from that corner.
        if (k == kFrameBase) skin.frameRect[k] = Rect{0, 0, info.width, info.height};
        // A mask of another size than its frame would be read past its end.
        ok = LoadMaskPlane(k + 1, FindPictureArchive(masks), masks, &skin.frameMask[k]) &&
             skin.frameMask[k].width == info.width && skin.frameMask[k].height == info.height;
    }
    if (ok) {
        // The hit test indexes this mask with window coordinates, so a mask of any other size is
        // refused.
        ok = LoadMaskPlane(1, FindPictureArchive(hit), hit, &skin.hitMask) && skin.hitMask.width == kWindowWidth &&
             skin.hitMask.height == kWindowHeight;
    }
    // The choice window's entry pictures are part of the skin: a new style
    // brings its own.
    if (ok) ok = LoadChoicePictures(style) != 0;
    if (!ok) {
        ReleaseMessageWindowSkin();
        return 0;
    }
    skin.style = style;
    // Only now are the frames known, so the buttons are set up a second time after the release
    // above did it for an empty skin.
    for (int32_t i = 0; i < kWindowButtonCount; ++i) InitWindowButton(i);
    RequestMessageRebuild();
    return 1;
}

// ---- Showing --------------------------------------------------------------------

int32_t WindowAnimationSteps() {
    const int32_t ms = Var(kVarWindowAnimationMs);
    if (ms == 0) return kDefaultWindowAnimationSteps;
    // At least one step, since the animation frame divides by this count. 200 gives 13 steps and
    // 10 would give 0.
    return std::max(1, ms / 15);
}

void ShowMessageWindow() {
    MessageWindowState& w = g_messageWindow;
    // Showing a shown window does nothing, so it neither restarts the squeeze nor requests a
    // rebuild.
    if (w.shown) return;
    if (Animates()) {
        w.animRunning = 1;
        w.animOpening = 1;
        w.animSteps = 0;
        w.animTotal = WindowAnimationSteps();
        // The squeeze draws the current state of each button, so the states have to be right
        // before its first frame.
        RefreshWindowButtonStates();
    }
    MarkMessageWindowShown();
    RequestMessageRebuild();
}

void HideMessageWindow(int32_t atOnce) {
    MessageWindowState& w = g_messageWindow;
    // A closing starts from the full window even if an opening was still under way. A second call
    // during the closing finds the window not shown and lets the squeeze run on.
    if (w.shown && !atOnce && Animates()) {
        w.animRunning = 1;
        w.animOpening = 0;
        w.animSteps = 0;
        w.animTotal = WindowAnimationSteps();
    } else if (atOnce || !w.animRunning) {
        // No squeeze to wait for: the switch is done.
        w.animRunning = 0;
        g_novelPage.modeSwitchAnimation = 0;
    }
    // Cleared at once, although a squeeze may still be drawing. DrawMessageWindow therefore has to
    // test the animation before this flag.
    w.shown = 0;
}

bool IsWindowAnimating() { return g_messageWindow.animRunning != 0; }
void StopWindowAnimation() { g_messageWindow.animRunning = 0; }
bool IsMessageShown() { return g_messageWindow.shown != 0; }

void MarkMessageWindowShown() {
    g_messageWindow.shown = 1;
    // Keeps the mode in which the window came up beside the flag, so that a later change of
    // novelMode can be told from it.
    g_messageWindow.windowNovelMode = g_novelPage.novelMode;
}

void ResetWindowShownFlags() {
    MessageWindowState& w = g_messageWindow;
    w.animRunning = 0;
    w.shown = 0;
    // With empty entries and cleared flags, an indicator that is still wanted fades in again from
    // 0 on its next draw.
    w.skipIndicator = FadeEntry();
    w.autoIndicator = FadeEntry();
    w.skipIndicatorOn = w.autoIndicatorOn = 0;
}

std::vector<NameBoxPiece> NameBoxPieces(int32_t frameWidth, int32_t nameBytes, int32_t maxWidth) {
    std::vector<NameBoxPiece> out;
    // Cuts a piece to what the frame holds and to the room left, and drops it when nothing
    // remains, so narrow frames and long names need no cases of their own.
    auto add = [&](int32_t srcX, int32_t width, int32_t destX) {
        width = std::min({width, frameWidth - srcX, maxWidth - destX});
        if (width > 0) out.push_back(NameBoxPiece{srcX, width, destX});
    };
    if (nameBytes <= kNameBoxPlainBytes) {
        add(0, frameWidth, 0);
        return out;
    }
    // For 23 bytes the head covers 0..255, three slices stand at 255, 267 and 279, and the rest of
    // the frame follows at 291. The loop also ends at maxWidth, so a very long name does not add
    // useless pieces.
    add(0, kNameBoxHead, 0);
    int32_t x = kNameBoxHead;
    for (int32_t i = kNameBoxPlainBytes; i < nameBytes && x < maxWidth; ++i, x += kNameBoxSlice)
        add(kNameBoxSliceX, kNameBoxSlice, x);
    add(kNameBoxHead, frameWidth - kNameBoxHead, x);
    return out;
}

void RebuildWindowImageForEntry(int32_t nameBytes) {
    if (!SkinLoaded()) return;
    const int32_t opacity = GetMessageWindowAlpha();
    // Unlike RebuildWindowImage, this leaves the text plane and the pending flags of the
    // typewriter alone, so the current message is not disturbed by showing another one.
    RebuildBackdrop(WindowPos(), opacity, nameBytes > 0, nameBytes);
}

void CopyWindowImageToScreen() {
    if (!SkinLoaded()) return;
    const Point origin = WindowPos();
    CopyClipped(kScreenSlot, origin.x, origin.y, kWindowSlot, Rect{0, 0, kWindowWidth, kWindowHeight});
}

void DrawMessageWindow(int32_t steps, int32_t redraw, uint32_t elapsedMs) {
    MessageWindowState& w = g_messageWindow;
    const MessageState& m = Msg();
    if (!SkinLoaded()) return;
    const Point origin = WindowPos();
    const int32_t opacity = GetMessageWindowAlpha();
    // Holds for a single frame: it is set below when a squeeze ends, and DrawFaceImage reads it
    // later in the same frame.
    w.animEndedThisFrame = 0;
    // Comes before the test of shown, because a closing window is no longer shown but still has to
    // be drawn.
    if (w.animRunning) {
        DrawWindowAnimationFrame(origin, opacity);
        // At least one step per call, so the animation comes to an end even when the frame counted
        // none. As the test below is for more than the total, the frame at exactly the total is
        // still drawn: with a total of 10 and one step a time, steps 0 to 10 give eleven frames.
        w.animSteps += std::max(steps, 1);
        if (w.animSteps > w.animTotal) {
            // The screen still shows the squeeze: the face waits a frame for the window.
            w.animRunning = 0;
            w.animEndedThisFrame = 1;
            g_novelPage.modeSwitchAnimation = 0;
            RequestMessageRebuild();
            // The face has to be composed again over the finished window, not over what was there
            // before the squeeze.
            w.face.drawn = 0;
        }
        return;
    }
    if (!w.shown || (!m.messageActive && !redraw)) return;
    // With a choice menu open over an active message, this function leaves the window alone.
    if (m.windowHidden || (IsChoiceMenuOpen() && m.messageActive)) return;
    // Has to come before the text draw, which lays its text into the image rebuilt here.
    if (m.clearRequest || g_typewriter.clearPlanePending) RebuildWindowImage(origin, opacity);
    if (m.messageActive) {
        DrawMessageText(steps, elapsedMs);
    } else if (g_typewriter.refreshWholeArea) {
        // Drawn for the script with no message going on: the last message
        // stays in it as it was left.
        LayTextIntoWindow(Rect{0, 0, kTextPlaneWidth, kTextPlaneHeight});
        g_typewriter.refreshWholeArea = 0;
    }
    CopyClipped(kScreenSlot, origin.x, origin.y, kWindowSlot, Rect{0, 0, kWindowWidth, kWindowHeight});
    // The buttons go onto the screen after the copy and never into the window image, so their
    // fades need no rebuild. They are stepped after drawing, so a new fade shows its starting
    // alpha first.
    UpdateWindowButtons();
    StepWindowButtonFades(elapsedMs);
}

// ---- Buttons --------------------------------------------------------------------

bool TimedWaitRuns() { return Msg().timedReveal != 0 || g_waitFlags.clickWait != 0; }

int32_t FadeEntryAlpha(const FadeEntry& e, bool current) {
    if (e.running) return RunningAlpha(e);
    return current ? 255 : 0;
}

void UpdateWindowButton(int32_t index, int32_t newState) {
    // Rejects indices and states outside the tables, as both are used directly as subscripts
    // below.
    if (index < 0 || index >= kWindowButtonCount || newState < 0 || newState > 3) return;
    WindowButton& b = g_messageWindow.buttons[index];
    // An unchanged state returns early, so calling this each frame does not restart a running
    // fade.
    if (newState == b.state) return;
    if (!IsSkipping(Msg()) && !EffectsSkipped()) {
        FadeEntry& from = b.entries[b.state];
        FadeEntry& to = b.entries[newState];
        // Both alphas are taken before either fade starts. A button going back to a state whose
        // picture is still fading out picks that picture up at its present strength. Entries other
        // than these two finish the fades they have.
        const int32_t fromAlpha = FadeEntryAlpha(from, true);
        const int32_t toAlpha = FadeEntryAlpha(to, false);
        StartFade(from, fromAlpha, false, kButtonFadeMs);
        StartFade(to, toAlpha, true, kButtonFadeMs);
    } else {
        // With effects off, every fade is stopped, so the new state stands whole at the next draw.
        for (FadeEntry& e : b.entries) e.running = 0;
    }
    b.state = newState;
}

void UpdateWindowButtons() {
    MessageWindowState& w = g_messageWindow;
    for (int32_t i = 0; i < kWindowButtonCount; ++i) {
        const int32_t want = WantedButtonState(i, false);
        // Compares with the state before the update, so the sound plays once on entering hover and
        // not in each frame the pointer stays there.
        if (want == kButtonHover && w.buttons[i].state != kButtonHover) PlayCursorSound();
        UpdateWindowButton(i, want);
    }
    DrawWindowButtons(WindowPos());
}

// Sets the states directly, with no fades and no hover sound.
void RefreshWindowButtonStates() {
    for (int32_t i = 0; i < kWindowButtonCount; ++i) {
        WindowButton& b = g_messageWindow.buttons[i];
        for (FadeEntry& e : b.entries) e.running = 0;
        b.state = WantedButtonState(i, true);
    }
}

void StepWindowButtonFades(uint32_t elapsedMs) {
    for (WindowButton& b : g_messageWindow.buttons)
        for (FadeEntry& e : b.entries) StepFade(e, elapsedMs);
}

int32_t HitTestMessageWindow(int32_t x, int32_t y) {
    const MaskPlane& hit = g_windowSkin.hitMask;
    // Without a loaded mask each point counts as outside. The range test after it is what keeps
    // the index within the plane, whose size was checked when the skin was loaded.
    if (!hit) return -1;
    const Point origin = WindowPos();
    const int32_t hx = x - origin.x, hy = y - origin.y;
    if (hx < 0 || hy < 0 || hx >= kWindowWidth || hy >= kWindowHeight) return -1;
    return hit.plane[size_t(hy) * size_t(hit.width) + size_t(hx)];
}

// ---- Click-wait icon ------------------------------------------------------------

void DrawClickWaitIcon() {
    const MessageState& m = Msg();
    // The icon waits for a line that is fully revealed and that the reader has to move on from; a
    // skipped, hidden or timed line gets none.
    if (IsSkipping(Msg()) || !m.messageActive || !m.revealComplete || m.windowHidden || m.timedReveal) return;
    // The notice of a quick save made on this line is the icon itself: it
    // shows even where the line would go on without a click.
    if (IsTextFadeActive() || (!m.clickWaitAtEnd && !g_saveFacts.quickSaveNotice)) return;
    if (!g_messageWindow.shown || g_messageWindow.animRunning) return;
    if (g_novelPage.novelMode && !NovelPageStandsWhole()) return;
    const MaskPlane& mask = g_systemPlanes.clickWait;
    int32_t w = 0, h = 0;
    // Picture and mask are read at the same offsets, so they must agree in size; otherwise no icon
    // is drawn.
    if (!GetSlotSize(kClickIconSlot, &w, &h) || !mask || mask.width != w || mask.height != h) return;
    // The frames lie side by side in one strip, and a remainder narrower than a frame is ignored.
    // With 4 frames, counter 10 shows index 2. A negative counter is held at 0, since the
    // remainder would otherwise be negative too.
    const int32_t frames = w / kClickIconFrameWidth;
    if (frames <= 0) return;
    const int32_t index = std::max(0, g_frameTick.CycleCounter) % frames;
    const Point origin = WindowPos();
    const Point at = g_novelPage.novelMode ? GetNovelClickIconPos()
                                           : Point{origin.x + kClickIconAt.x, origin.y + kClickIconAt.y};
    BlendSurfaces(Size{kClickIconFrameWidth, h}, Point{index * kClickIconFrameWidth, 0}, kScreenSlot, kScreenSlot,
                  kClickIconSlot, at, at, 0, mask.plane, kBlendMask);
}

// ---- Face picture -----------------------------------------------------------------

int32_t LoadFaceImage(const char* name) {
    MessageWindowState& w = g_messageWindow;
    // A null name keeps the loaded face and reports 0. An empty, overlong or unloadable name also
    // reports 0, but by then the old face is gone.
    if (!name) return 0;
    const size_t len = strnlen(name, kFacePictureNameSize);
    // The length is tested before strcmp, so a name that does not fit the record is never taken
    // for the loaded one.
    if (w.face.loaded && len < size_t(kFacePictureNameSize) && std::strcmp(w.face.name, name) == 0) return 1;
    UnloadFaceImage();
    // The record keeps 15 bytes of the name: a longer one could not come back from a save.
    if (len == 0 || len >= size_t(kFacePictureNameSize)) return 0;
    const std::string picture = std::string(name) + ".yip", maskFile = std::string(name) + ".msk";
    int32_t pw = 0, ph = 0;
    MaskPlane mask;
    // The record is filled only after picture and mask have both loaded and agree in size, so a
    // failure leaves it in the unloaded state. The slot is freed even if only the mask was at
    // fault.
    if (!LoadImageToSlot(picture.c_str(), slot::kFaceLoaded, 1, FindPictureArchive(picture.c_str()), 0) ||
        !GetSlotSize(slot::kFaceLoaded, &pw, &ph) ||
        !LoadMaskPlane(1, FindPictureArchive(maskFile.c_str()), maskFile.c_str(), &mask) || mask.width != pw ||
        mask.height != ph) {
        FreeSlotSurface(slot::kFaceLoaded);
        return 0;
    }
    w.faceMask = std::move(mask);
    w.face.loaded = 1;
    w.face.drawn = 0;
    // Clearing the whole field first terminates the name and leaves no bytes of a longer earlier
    // one behind it.
    std::memset(w.face.name, 0, sizeof w.face.name);
    std::memcpy(w.face.name, name, len);
    return 1;
}

void UnloadFaceImage() {
    MessageWindowState& w = g_messageWindow;
    if (w.face.loaded) FreeSlotSurface(slot::kFaceLoaded);
    w.face = FacePicture();
    w.faceMask = MaskPlane();
}

void DrawFaceImage() {
    MessageWindowState& w = g_messageWindow;
    const MessageState& m = Msg();
    // No face is composed while the squeeze is on the screen, nor in the frame that ends it, as
    // the copy made below would keep the half-open window as its background.
    if (!w.face.loaded || !w.faceMask || m.windowHidden || w.animRunning || w.animEndedThisFrame) return;
    // An open choice menu shows the face even without a shown window, unless BacklogNewestEndsPage
    // holds.
    const bool choices = IsChoiceMenuOpen() && !BacklogNewestEndsPage();
    if (!(m.messageActive && w.shown) && !choices) return;
    const Point origin = WindowPos();
    const Point at{origin.x + kFaceAt.x, origin.y + kFaceAt.y};
    const Rect under{at.x, at.y, at.x + slot::kFaceSide, at.y + slot::kFaceSide};
    // Composed once: the screen under the face is saved, the face blended over it, and the result
    // reused each frame. What changes underneath does not show through until drawn is cleared
    // again.
    if (!w.face.drawn) {
        ClearSlotRect(slot::kFaceDrawn, Rect{0, 0, slot::kFaceSide, slot::kFaceSide});
        // The part off the screen has no source pixels, so the copy is moved in by that much. With
        // the window at x 0, under.left is -47, and screen column 0 lands in column 47 of the
        // slot. The clearing before it covers the part left out.
        CopyClipped(slot::kFaceDrawn, std::max(0, -under.left), std::max(0, -under.top), kScreenSlot,
                    Intersect(under, kScreenRect));
        BlendSurfaces(Size{w.faceMask.width, w.faceMask.height}, Point{}, slot::kFaceDrawn, slot::kFaceDrawn,
                      slot::kFaceLoaded, Point{}, Point{}, 0, w.faceMask.plane, kBlendMask);
        w.face.drawn = 1;
    }
    // The composed square already holds its background, so a plain copy is enough; it cuts off the
    // columns left of the screen once more.
    CopyClipped(kScreenSlot, at.x, at.y, slot::kFaceDrawn, Rect{0, 0, slot::kFaceSide, slot::kFaceSide});
}

// ---- Indicators ------------------------------------------------------------------

void DrawSkipAutoIndicators(uint32_t elapsedMs, int32_t /*forceSkip*/) {
    MessageWindowState& w = g_messageWindow;
    // With the icon setting off, the flags and fades stand still as well, so they take up the
    // current state only when it is turned on again.
    if (!SkinLoaded() || !Setting(kSkipIcon)) return;
    SetIndicator(w.skipIndicator, w.skipIndicatorOn, IsSkipping(Msg()) || ChoiceWithSkipAfter());
    SetIndicator(w.autoIndicator, w.autoIndicatorOn, g_frameTick.autoMode.autoOn != 0);
    const Point origin = WindowPos();
    const int32_t skipAlpha = FadeEntryAlpha(w.skipIndicator, w.skipIndicatorOn != 0);
    if (skipAlpha > 0) {
        const int32_t f = OpacityFactor(skipAlpha);
        LayFrame(kScreenSlot, kFrameSkip, origin, f);
        // Two settings each pick one frame of a pair to go with the skip sign. All three share one
        // factor, so they fade as a unit, and a frame the skin lacks is left out.
        LayFrame(kScreenSlot, Setting(kSelSkip) ? 39 : 38, origin, f);
        LayFrame(kScreenSlot, Setting(kSkipType) ? 44 : 43, origin, f);
    }
    const int32_t autoAlpha = FadeEntryAlpha(w.autoIndicator, w.autoIndicatorOn != 0);
    if (autoAlpha > 0) {
        const int32_t f = OpacityFactor(autoAlpha);
        LayFrame(kScreenSlot, kFrameAuto, origin, f);
        LayFrame(kScreenSlot, Setting(kSelAuto) ? 42 : 41, origin, f);
    }
    // Stepped after drawing, so the alpha shown is the one from before this frame's time was
    // added.
    StepFade(w.skipIndicator, elapsedMs);
    StepFade(w.autoIndicator, elapsedMs);
}

// ---- Services ----------------------------------------------------------------------

void ShowScriptError(int32_t code, HostWindow* owner, const char* fileName) {
    // Nothing is shown once quitting has been requested, so no box holds up the shutdown.
    if (g_shell.quitRequested) return;
    const char* caption = GetResourceText(kTextScriptErrorCaption);
    switch (code) {
    case 1: ShowMessageBox(owner, MB_ICONHAND, caption, "%s", GetResourceText(kTextOutOfMemory)); break;
    case 2: {
        const std::string name = fileName ? fileName : "";
        // Here the resource text itself is the format and takes the file name, while the other
        // cases print their text through "%s", so a percent sign in them does no harm. A null file
        // name is shown as an empty one.
        ShowMessageBox(owner, MB_ICONHAND, caption, GetResourceText(kTextFileOpen), name.c_str());
        break;
    }
    case 3: ShowMessageBox(owner, MB_ICONHAND, caption, "%s", GetResourceText(kTextMovie)); break;
    default: ShowMessageBox(owner, MB_ICONHAND, caption, "%s", GetResourceText(kTextUnknownError)); break;
    }
}

std::string ClipboardLine(std::string_view script, std::string_view voice, std::string_view text) {
    std::string line;
    // The 3 stands for the two tabs and the line end.
    line.reserve(script.size() + voice.size() + text.size() + 3);
    line.append(script).append("\t").append(voice).append("\t").append(text).append("\n");
    return Cp932ToUtf8(line);
}

void CopyMessageToClipboard() {
    const MessageState& m = Msg();
    // Both fixed buffers are measured with a bound, so neither needs a terminator to be read
    // without running past its end.
    const std::string_view script(g_scriptState.name, strnlen(g_scriptState.name, sizeof g_scriptState.name));
    const std::string_view text(m.text, strnlen(m.text, kMessageTextSize - 1));
    CurrentClipboard().SetText(ClipboardLine(script, g_scriptSound.lastVoiceName, text));
}

int32_t IsSkipOrAutoActive() {
    const MessageState& m = Msg();
    // This is more than a query: a held skip key is used up here, stopping skip mode before the
    // answer is worked out, so a second call no longer sees the key.
    if (g_inputRouting.SkipKeyHeld) {
        StopSkipMode();
        g_inputRouting.SkipKeyHeld = 0;
    }
    return (IsSkipping(m) || g_frameTick.autoMode.autoOn) ? 1 : 0;
}

}  // namespace hs
