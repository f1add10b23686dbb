/*
 * Builds the game picture: the scene goes into the back page, the pages are flipped, and the
 * layers above the world are laid over the screen image. ComposeScene draws background, fog,
 * picture layers, sprite overlays and picture view, then applies whole-page effects. ComposeScreen
 * runs it and draws the rest straight onto slot::kScreenImage, where the menu backdrop and the
 * return wipe pick up the finished screen. Layer records, tweens and page numbers are shared
 * state, and drawing also changes them: scroll windows are clamped, rebuild flags cleared, ended
 * fades closed. Several steps share the scratch slots and free them before returning.
 */
#include "scene/compositor.h"

#include <algorithm>
#include <cstring>

#include "host/clock.h"
#include "host/random.h"
#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/image_ops.h"
#include "platform/movie.h"
#include "platform/scale.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/frame_overlays.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/effect_anim.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/scene_timers.h"
#include "scene/tweens.h"
#include "state/system_planes.h"
#include "state/script_variables.h"
#include "scene/weather.h"
#include "state/screen_modes.h"
#include "text/captions.h"
#include "text/choice_window.h"
#include "state/choice_menu.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_window.h"
#include "text/novel_text.h"
#include "state/novel_page.h"

namespace hs {

namespace {

constexpr uint32_t kBlack = 0;
// Out of 255, so the noise makes up about a quarter of the mixed picture.
constexpr int32_t kNoiseAlpha = 64;
constexpr int32_t kSoftFocusAlpha = 128;
constexpr int32_t kReturnWipeKind = 142;
// Used for both the wipe and the frame overlay's fade in ReturnFromOverlayScreen, so the two get
// the same length.
constexpr uint32_t kReturnWipeMs = 300;
// Pictures that change every frame they move are scaled by the program's own
// fixed-point scaler, which runs on the calling thread.
constexpr int32_t kOwnScaler = 1;

// trunc(elapsed / duration * 255) capped at 255, reversed for a fade out;
// a fade of no duration has already arrived.
int32_t FadeAlpha(uint32_t elapsed, uint32_t duration, int32_t fade) {
    int32_t a = 255;
    // The product is formed in double, so a long elapsed time cannot overflow it. 150 ms of 300
    // gives 127.5, cut to 127, and a fade out then returns 128.
    if (duration != 0) a = int32_t(std::min(double(elapsed) / double(duration) * 255.0, 255.0));
    return fade < 0 ? 255 - a : a;
}

// Full screen: `dest` becomes A mixed towards B by alpha.
void BlendScreen(int32_t dest, int32_t a, int32_t b, int32_t alpha) {
    BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, dest, a, b, Point{0, 0}, Point{0, 0}, alpha, nullptr, 0);
}

// Step 1: the scroll window clamped to the picture, written back into the
// record. True when part of the page is left for the fill.
bool ClampBackgroundWindow() {
    // Only a side that overhangs is moved, by the same amount in both rectangles, so the copy
    // keeps its scale: a src.left of -40 becomes 0 and dst.left becomes 40. The other sides of
    // dstRect are left as they stand.
    LayerRecord& bg = Layer(0);
    int32_t pw = 0, ph = 0;
    GetSlotSize(slot::kBackgroundPicture, &pw, &ph);
    Rect& src = bg.srcRect;
    Rect& dst = bg.dstRect;
    bool clamped = false;
    if (src.left < 0) {
        dst.left = -src.left;
        src.left = 0;
        clamped = true;
    }
    if (src.top < 0) {
        dst.top = -src.top;
        src.top = 0;
        clamped = true;
    }
    if (src.right > pw) {
        // A window reaching 60 pixels past the picture's right edge ends 60 pixels short of
        // kScreenW on the page.
        dst.right = pw - src.right + kScreenW;
        src.right = pw;
        clamped = true;
    }
    if (src.bottom > ph) {
        dst.bottom = ph - src.bottom + kScreenH;
        src.bottom = ph;
        clamped = true;
    }
    // Also true for a picture that measures 0 by 0, since left and top are at least 0 by now.
    return clamped || src.left >= pw || src.top >= ph;
}

// Step 1: the background and its cels into T.
void DrawBackground(int32_t target, bool fill) {
    LayerRecord& bg = Layer(0);
    const Rect& src = bg.srcRect;
    const Rect& dst = bg.dstRect;
    // The fill has to come before the picture, which then covers its own part. A moveFade of -2
    // leaves white around it, any other value black.
    if (fill) FillSlot(target, bg.moveFade == -2 ? kFillWhite : kBlack);

    const LayerAnimation& anim = Animation(0);
    // Room for the picture, one cel per sequence and the empty entry that ends the list.
    BlitListEntry list[kAnimSequenceCount + 2];
    // The list entries point into these arrays, so the rectangles must stay unchanged until
    // RunBlitList has read them. That is why c goes on counting after a flush while n starts again
    // at 0.
    Rect celSrc[kAnimSequenceCount];
    Rect celDest[kAnimSequenceCount];
    int n = 0, c = 0;
    list[n++] = BlitListEntry{target, slot::kBackgroundPicture, &src, &dst, 0};
    if (bg.animated) {
        for (int s = 0; s < kAnimSequenceCount; ++s) {
            // Cel 0 means the sequence shows nothing. Any other number is both the index into
            // anim.frames and the offset from the background picture's slot.
            const int32_t cel = CurrentCel(0, s);
            if (!cel) continue;
            const YipFrame& f = anim.frames[cel];
            // Cels are placed in picture coordinates, so the window's corner is taken off: with
            // src.left at 100, a cel at x 130 lands at 30. The subtraction runs in 64 bits and
            // cannot overflow.
            const Rect at = PlacedRect(int64_t(f.x) - src.left, int64_t(f.y) - src.top, f.width, f.height);
            const int32_t x = at.left, y = at.top;
            const double blend = anim.states[s].blend;
            if (blend >= 1.0) {
                celSrc[c] = Rect{0, 0, f.width, f.height};
                celDest[c] = at;
                list[n++] = BlitListEntry{target, slot::kBackgroundPicture + cel, &celSrc[c], &celDest[c],
                                          f.keyFlag ? kBltSrcColorKey : 0u};
                ++c;
                continue;
            }
            // A cel still fading in: what is queued goes first, then the cel is mixed in.
            list[n] = BlitListEntry{};
            RunBlitList(list);
            n = 0;
            // A blend of 0.5 becomes 127, and a negative one counts as 0.
            const int32_t alpha = int32_t(std::max(blend, 0.0) * 255.0);
            BlendSurfaces(Size{f.width, f.height}, Point{0, 0}, target, target, slot::kBackgroundPicture + cel,
                          Point{x, y}, Point{x, y}, alpha, nullptr, f.keyFlag ? kBlendColorKey : 0u);
        }
    }
    // Cels queued since the last flush are still waiting here; if there are none, the list is just
    // its end entry.
    list[n] = BlitListEntry{};
    RunBlitList(list);
}

// Step 3: the thumbnail's white where the background's ".mos" says so.
void WhitenThumbnail(int32_t target) {
    // Lays a white surface over the drawn view through the mask, so the picture itself is not
    // changed. A missing name, picture, mask or surface leaves the view as it was drawn.
    LayerRecord& bg = Layer(0);
    char file[32];
    if (!ThumbnailMaskName(file, sizeof file)) return;
    int32_t pw = 0, ph = 0;
    if (!GetSlotSize(slot::kBackgroundPicture, &pw, &ph)) return;
    MaskPlane mask;
    // A mask of another size than the picture would be read outside itself.
    if (!LoadMaskPlane(1, FindPictureArchive(file), file, &mask) || mask.width != pw || mask.height != ph) return;
    if (CreateSlotSurface(slot::kCrossFadePage, pw, ph)) {
        FillSlot(slot::kCrossFadePage, kFillWhite);
        const Rect& dst = bg.dstRect;
        const Point at{dst.left, dst.top};
        // The mask and the white surface are laid out like the whole picture, so they are read
        // from the scroll window's corner while the target is written from the corner of dstRect.
        BlendSurfaces(Size{dst.Width(), dst.Height()}, Point{bg.srcRect.left, bg.srcRect.top}, target, target,
                      slot::kCrossFadePage, at, at, 0, mask.plane, kBlendMask);
        FreeSlotSurface(slot::kCrossFadePage);
    }
    // The white went into the scrolled view, so the zoomed view must be scaled from it again
    // before it reaches the back page.
    if (bg.zoomed) bg.rebuild = 1;
}

// Step 4: the zoomed view, rebuilt when needed, onto the back page.
// `fromPicture`: the scrolled view would be a plain copy of the picture's
// window, so the viewport is read from the picture itself.
void DrawZoomedBackground(int32_t thumbnailMode, uint32_t now, int32_t back, bool fromPicture) {
    LayerRecord& bg = Layer(0);
    // Scaling is done only on request. While the flag is clear, slot::kZoomedBackground keeps the
    // view scaled for an earlier frame and the code below just reuses it.
    if (bg.rebuild) {
        const Rect& s = bg.srcRect;
        const int32_t ox = fromPicture ? s.left : 0, oy = fromPicture ? s.top : 0;
        // zoomSrcRect is in picture coordinates. Taking off the scroll corner gives page
        // coordinates for the clamp, and ox and oy turn them back when the picture is read: with
        // s.left 100 and a zoom left of 150, the view is read at 50 and the picture at 150.
        Rect vp{bg.zoomSrcRect.left - s.left, bg.zoomSrcRect.top - s.top, bg.zoomSrcRect.right - s.left,
                bg.zoomSrcRect.bottom - s.top};
        vp.left = std::clamp(vp.left, 0, kScreenW) + ox;
        vp.top = std::clamp(vp.top, 0, kScreenH) + oy;
        vp.right = std::clamp(vp.right, 0, kScreenW) + ox;
        vp.bottom = std::clamp(vp.bottom, 0, kScreenH) + oy;
        const int32_t source = fromPicture ? slot::kBackgroundPicture : slot::kZoomScrolledBackground;
        if (!vp.Empty())
            ScaleBlit(vp, SlotSurface(slot::kZoomedBackground), SlotSurface(source), bg.zoomDstRect, nullptr, nullptr,
                      ScaleSmoothing(), kOwnScaler);
        // In thumbnail mode the flag stays set, so the next ordinary composition scales the view
        // afresh, without the white areas.
        if (!thumbnailMode) bg.rebuild = 0;
        RebuildWeatherClipUnderZoom(bg.zoomSrcRect);
    }
    const ZoomTween& z = g_sceneTweens.zoom;
    // Unsigned subtraction gives the right span even when the millisecond clock wraps between the
    // two times.
    const uint32_t e = now - z.start;
    // Until the delay has run out the view is copied whole. After it the page goes from
    // slot::kFadeSource to the zoomed view, or the other way round for a negative zoomFade.
    if (z.active && !z.delayPending && bg.zooming && bg.zoomFade != 0 && e > bg.zoomDelay) {
        const int32_t a = FadeAlpha(e - bg.zoomDelay, bg.zoomFadeDuration, bg.zoomFade);
        BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, back, slot::kFadeSource, slot::kZoomedBackground,
                      Point{0, 0}, Point{0, 0}, a, nullptr, 0);
    } else {
        // The whole view: where the scroll window was clamped the view holds the fill.
        CopySlot(back, slot::kZoomedBackground);
    }
}

// What the picture layers may draw on: their rectangles (with the monitor
// frame of tones 19 and 20), or the whole page under a frame picture.
Rect CrossFadeArea() {
    if (g_sceneLayers.framePicture.shown) return kScreenRect;
    // Starts inside out, so that the first rectangle added sets the sides, and adding none leaves
    // it empty.
    Rect u{kScreenW, kScreenH, 0, 0};
    auto add = [&u](const Rect& r) {
        if (r.Empty()) return;
        u = Rect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                 std::max(u.bottom, r.bottom)};
    };
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const LayerRecord& l = PictureLayer(k);
        if (!l.visible) continue;
        // A zoomed layer covers its zoom destination instead of dstRect, and counts only while
        // that is on screen.
        if (l.zoomed) {
            if (l.onScreen) add(l.zoomDstRect);
            continue;
        }
        add(l.dstRect);
        if (l.tone == kToneMonitorNoise || l.tone == kToneMonitor)
            add(MonitorFrameRect(l.dstRect));
    }
    // Layers may hang over the page edge; the clip keeps the later copy and blend within the
    // surfaces.
    const Rect c{std::max(u.left, 0), std::max(u.top, 0), std::min(u.right, kScreenW), std::min(u.bottom, kScreenH)};
    return c.Empty() ? Rect{} : c;
}

// Step 7: the picture layers back to front, cross-fading when layers fade in
// and out together.
void DrawPictureLayers(uint32_t now, int32_t back) {
    // Layer 0 is drawn last and so lies in front. states[i] belongs to layer kOrder[i], not to
    // layer i: 1 means fading in, a negative value fading out, 0 neither, and a layer with 0 is
    // drawn in both passes.
    static constexpr int kOrder[kPictureLayerCount] = {5, 4, 3, 2, 1, 0};
    int32_t states[kPictureLayerCount] = {};
    if (!GetLayerFadeStates(now, kOrder, states)) {
        for (int k : kOrder) DrawLayer(back, k, now, 0);
        return;
    }
    // The page receives the back page's part under the layers before either
    // pass draws, and only that part is mixed back.
    if (!CreateScratchSlotSurface(slot::kCrossFadePage, kScreenW, kScreenH)) {
        // Without the extra page the layers are drawn one by one, as they are when there is no
        // cross-fade.
        for (int k : kOrder) DrawLayer(back, k, now, 0);
        return;
    }
    // Outside every layer's rectangle the two passes leave the page as it
    // was, where mixing it with itself changes nothing.
    const Rect area = CrossFadeArea();
    CopySlot(slot::kCrossFadePage, back, area);
    // Pass 1 is the old set, pass 2 the new: a layer fading out to black or to
    // white belongs to the old set alone, one fading in to the new set alone.
    for (int i = 0; i < kPictureLayerCount; ++i)
        if (states[i] != 1) DrawLayer(back, kOrder[i], now, 1);
    for (int i = 0; i < kPictureLayerCount; ++i)
        if (states[i] >= 0) DrawLayer(slot::kCrossFadePage, kOrder[i], now, 1);
    // One layer's delay and duration drive the whole mix: the frontmost one fading in, or else the
    // frontmost one fading out. Later matches overwrite earlier ones, so with layers 4 and 1 both
    // fading in, 1 is taken.
    int timing = -1;
    for (int i = 0; i < kPictureLayerCount; ++i)
        if (states[i] == 1) timing = kOrder[i];
    if (timing < 0)
        for (int i = 0; i < kPictureLayerCount; ++i)
            if (states[i] < 0) timing = kOrder[i];
    const LayerRecord& l = PictureLayer(timing < 0 ? 0 : timing);
    const uint32_t e = now - g_sceneTweens.move.start;
    if (l.fadeDuration != 0) {
        // Until the delay has passed the mix stays at 0 and the page shows the old set. 150 ms
        // into a fade of 600 ms gives 63, about a quarter of the new set.
        int32_t a = 0;
        if (e > l.moveDelay) a = int32_t(std::min(double(e - l.moveDelay) / double(l.fadeDuration) * 255.0, 255.0));
        const Point at{area.left, area.top};
        BlendSurfaces(Size{area.Width(), area.Height()}, at, back, back, slot::kCrossFadePage, at, at, a, nullptr, 0);
    }
    FreeSlotSurface(slot::kCrossFadePage);
}

// An overlay is placed from its layer's dstRect, so it follows a layer that moves. All picture
// layers are already on the page, so the overlay of a back layer also lies over the layers in
// front of it. The position is summed in 64 bits before FarClamp narrows it.
void DrawSpriteOverlays(int32_t back) {
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const SpriteOverlay& o = g_sceneLayers.overlays[k];
        const LayerRecord& l = PictureLayer(k);
        if (!l.visible || !o.shown || !o.mask) continue;
        const Point at{FarClamp(int64_t(l.dstRect.left) + o.offsetX), FarClamp(int64_t(l.dstRect.top) + o.offsetY)};
        BlendSurfaces(Size{o.width, o.height}, Point{0, 0}, back, back, slot::kSpriteOverlays + k, at, at, 0,
                      o.mask.plane, kBlendMask);
    }
}

// Draws the picture view and also closes its fade, so the tween state can change here. A view
// without a mask is a plain copy and returns before any of the fade code.
void DrawPictureView(uint32_t now, int32_t back) {
    PictureView& v = g_sceneTweens.view;
    if (!v.shown) return;
    if (!v.mask) {
        const BlitListEntry list[2] = {{back, slot::kPictureView, &v.srcRect, &v.dstRect, 0}, {}};
        RunBlitList(list);
        return;
    }
    AlphaPlaneBackup backup;
    const uint32_t e = now - v.dstStart;
    if (v.dstMoving && v.fadeDirection != 0) {
        const int32_t a = FadeAlpha(e, v.fadeDuration, v.fadeDirection);
        // The fade is worked into the mask itself, with the old values kept in the backup.
        // RestoreAlphaRect has to follow the blend, or the next frame would scale values that are
        // already scaled.
        ScaleAlphaRect(v.srcRect, backup, uint16_t(a), v.mask.plane, v.mask.width, v.mask.height);
    }
    const Point at{v.dstRect.left, v.dstRect.top};
    BlendSurfaces(Size{v.srcRect.Width(), v.srcRect.Height()}, Point{v.srcRect.left, v.srcRect.top}, back, back,
                  slot::kPictureView, at, at, 0, v.mask.plane, kBlendMask);
    RestoreAlphaRect(backup);
    // Tested after the blend, so the frame that reaches the end is still drawn with its final
    // alpha. A direction of -1 then hides the view and stops its movement; any other direction
    // leaves it shown.
    if (v.dstMoving && v.fadeDirection != 0 && e >= v.fadeDuration) {
        if (v.fadeDirection == -1) {
            v.shown = 0;
            v.dstMoving = 0;
        }
        v.fadeDirection = 0;
    }
}

// Changes the page in place, so it must run after everything that the effect is to cover. A
// variable value without a case leaves the page alone.
void ApplyColourEffect(int32_t back) {
    Rect page = kScreenRect;
    switch (Var(kVarColorEffect)) {
    case 1: InvertSlotRect(page, back); break;
    case 2: ToneSlotRect(back, page, kToneGrey); break;
    case 3: ToneSlotRect(back, page, kToneSepia); break;
    case 4: FillTranslucentRect(page, 2, back, 0, 0, 0); break;
    case 5: {
        // The four values come from consecutive script variables and are each cut to 0 to 15: 20
        // counts as 15, -3 as 0.
        auto nibble = [](int16_t v) { return std::clamp<int32_t>(v, 0, 15); };
        FillTranslucentRect(page, nibble(Var(kVarColorEffectAlpha)), back, nibble(Var(kVarColorEffectAlpha + 1)),
                            nibble(Var(kVarColorEffectAlpha + 2)), nibble(Var(kVarColorEffectAlpha + 3)));
        break;
    }
    case 6: ToneSlotRect(back, page, kToneFalseColour); break;
    case 7: {
        // A new random start row makes the noise jump from frame to frame. With y0 at 100, the
        // noise from row 100 down goes to the top of the page and its rows 0 to 99 fill the last
        // 100 lines. With y0 at 0 the first blend covers the full height alone.
        const int32_t y0 = NextRandom() % kScreenH;
        const int32_t width = Layer(0).srcRect.right;
        BlendSurfaces(Size{width, kScreenH - y0}, Point{0, y0}, back, back, slot::kNoisePicture, Point{0, 0},
                      Point{0, 0}, kNoiseAlpha, nullptr, 0);
        if (y0 > 0)
            BlendSurfaces(Size{width, y0}, Point{0, 0}, back, back, slot::kNoisePicture, Point{0, kScreenH - y0},
                          Point{0, kScreenH - y0}, kNoiseAlpha, nullptr, 0);
        break;
    }
    default: break;
    }
}

// The variable holds thousandths: 2000 spreads half the page's width and height over the whole
// page, and 1000 or less does nothing. If the scratch surface cannot be made, the page stays
// unzoomed.
void ApplyScreenZoom(int32_t back) {
    const int32_t v = Var(kVarScreenZoom);
    if (v <= 1000) return;
    const double z = v * 0.001;
    if (!CreateSlotSurface(slot::kEffectScratch, kScreenW, kScreenH)) return;
    // The scaler writes the very page it magnifies, so it has to read from a copy.
    CopySlot(slot::kEffectScratch, back);
    const Rect scaled = ScaleRect(1.0 / z, 1.0 / z, kScreenRect);
    const int32_t w = scaled.Width(), h = scaled.Height();
    // The window is centred on the wanted point and then pushed back inside the page with its size
    // kept: one 400 wide centred on x 100 would start at -100 and is moved to 0 to 400. The zoom
    // is above 1, so the window is smaller than the page and opposite clamps do not conflict.
    Rect src{Var(kVarScreenZoomX) - (w >> 1), Var(kVarScreenZoomY) - (h >> 1), 0, 0};
    src.right = src.left + w;
    src.bottom = src.top + h;
    if (src.left < 0) src = Rect{0, src.top, w, src.bottom};
    if (src.top < 0) src = Rect{src.left, 0, src.right, h};
    if (src.right > kScreenW) src = Rect{kScreenW - w, src.top, kScreenW, src.bottom};
    if (src.bottom > kScreenH) src = Rect{src.left, kScreenH - h, src.right, kScreenH};
    ScaleBlit(src, SlotSurface(back), SlotSurface(slot::kEffectScratch), kScreenRect, nullptr, nullptr,
              ScaleSmoothing(), kOwnScaler);
    FreeSlotSurface(slot::kEffectScratch);
}

// Mixes the page about half and half with a blurred copy of itself. The copy is taken from 10
// pixels inside each edge and stretched to full size, so its shapes spread slightly beyond the
// sharp ones.
void ApplySoftFocus(int32_t back) {
    if (!CreateSlotSurface(slot::kEffectScratch, kScreenW, kScreenH)) return;
    const Rect inner{10, 10, kScreenW - 10, kScreenH - 10};
    const BlitListEntry list[2] = {{slot::kEffectScratch, back, &inner, &kScreenRect, 0}, {}};
    RunScaledBlitList(list);
    BlurSlot(slot::kEffectScratch, nullptr, 1);
    BlendScreen(back, back, slot::kEffectScratch, kSoftFocusAlpha);
    FreeSlotSurface(slot::kEffectScratch);
}

}  // namespace

bool ThumbnailMaskName(char* out, size_t size) {
    const LayerRecord& bg = Layer(0);
    // An animated background goes by its animation's name, a still one by the layer's own.
    const char* base = bg.animated ? Animation(0).name : bg.name;
    if (!base[0]) return false;
    return JoinFileName(out, size, base, ".mos");
}

void ComposeScene(int32_t thumbnailMode) {
    // Read once and handed to each drawing step, so that all fades of one frame are worked out for
    // the same moment.
    const uint32_t now = NowMs();
    LayerRecord& bg = Layer(0);
    const int32_t back = g_transitionState.backPage;
    // With a zoom the background is first drawn to a page of its own, from which the zoomed view
    // is scaled onto the back page.
    const int32_t target = bg.zoomed ? slot::kZoomScrolledBackground : back;
    if (bg.visible) {
        // The clamp must come first: the background, the thumbnail mask and the zoom viewport all
        // read the rectangles it writes back.
        const bool fill = ClampBackgroundWindow();
        const MoveTween& m = g_sceneTweens.move;
        const ZoomTween& z = g_sceneTweens.zoom;
        // A zoom fade switches the move fade off. Both mix from slot::kFadeSource, so running them
        // together would fade the background twice.
        const bool zoomFades = z.active && bg.zooming && bg.zoomFade != 0;
        const uint32_t e = now - m.start;
        const bool fades =
            m.active && !m.delayPending && bg.moving && bg.moveFade != 0 && !zoomFades && e > bg.moveDelay;
        // A zoomed background reads its scrolled view only when the zoom is
        // rebuilt, and then straight from the picture when the view would be
        // a plain copy of it.
        const bool viewRead = !bg.zoomed || bg.rebuild || thumbnailMode;
        // The fill, a fade, the cels and the thumbnail's white exist only in the scrolled view, so
        // each of them rules out reading the picture directly.
        const bool fromPicture = bg.zoomed && !thumbnailMode && !fill && !fades && !bg.animated;
        if (viewRead && !fromPicture) {
            DrawBackground(target, fill);
            if (fades) {
                // At alpha 0 the page shows slot::kFadeSource alone, at 255 the background just
                // drawn.
                const int32_t a = FadeAlpha(e - bg.moveDelay, bg.fadeDuration, bg.moveFade);
                BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, target, slot::kFadeSource, target, Point{0, 0},
                              Point{0, 0}, a, nullptr, 0);
            }
            if (thumbnailMode) WhitenThumbnail(target);
        }
        if (bg.zoomed) DrawZoomedBackground(thumbnailMode, now, back, fromPicture);
    } else {
        FillSlot(back, bg.fillColour);
    }
    if (Var(kVarNoFog) == 0) DrawFog(back);
    DrawFramePicture(back, kFramePictureBehindLayers);
    DrawPictureLayers(now, back);
    DrawSpriteOverlays(back);
    DrawPictureView(now, back);
    RequestMessageRebuild();
    MarkFaceForRedraw();
    // These work on everything drawn so far, and their order matters: the soft focus, which goes
    // with effect 6 only, blurs the page after it has been magnified.
    ApplyColourEffect(back);
    ApplyScreenZoom(back);
    if (Var(kVarColorEffect) == 6) ApplySoftFocus(back);
}

void OverlayRedrawAreas(bool novelWholeScreen, Rect (&areas)[3]) {
    // The order of the entries matters, since bit i of the DrawEffectAnims result stands for
    // areas[i]. The face rectangle hangs on the window position and measures 172 by 172: a window
    // at (0, 400) gives -47 to 125 across and 408 to 580 down.
    int32_t x = 0, y = 0;
    GetMessageWindowPos(x, y);
    areas[0] = novelWholeScreen && IsNovelMode() ? kScreenRect
                                                  : Rect{x, y, x + kScreenW, y + slot::kMessageWindowHeight};
    areas[1] = kChoiceArea;
    areas[2] = Rect{x - 47, y + 8, x + 125, y + 180};
}

void ComposeScreen(int32_t thumbnailMode, int32_t withWindow) {
    // The flip and the copy must come before the other layers: these draw onto the screen image,
    // and a later copy would wipe them out. From here on the order of the calls is the order of
    // stacking.
    ComposeScene(thumbnailMode);
    FlipPages();
    CopyShownPageToScreen();
    UpdateWeather(0);
    DrawFairyEffect(0);
    Rect areas[3];
    OverlayRedrawAreas(false, areas);
    DrawEffectAnims(areas, NowMs());
    DrawTicker(areas);
    for (int n = 0; n < kCrosshairCount; ++n) DrawCrosshair(n);
    UpdateScreenEffect(0);
    DrawFrameOverlay(0);
    for (int c = 0; c < kCaptionCount; ++c) DrawCaption(c, 0);
    // While a transition runs, the choices, the message text, the face and the wait icon are left
    // out; the skip and auto indicators are still asked for below.
    if (withWindow && !IsTransitionActive()) {
        DrawChoiceWindow(0, 0, 0);
        if (IsMessageShown()) {
            // Under standing choices the choice window has just drawn the
            // last message: a message window built after it would take that
            // one, already on the screen, for its backdrop and show the old
            // text through itself.
            if (IsNovelMode())
                DrawNovelText(0, 0, 0);
            else if (!IsChoiceMenuOpen())
                DrawMessageWindow(0, 1, 0);
            StartTweensIfTextTriggered();
        }
        DrawFaceImage();
        DrawClickWaitIcon();
    }
    DrawSkipAutoIndicators(0, 0);
}

bool ReadScreenMaskFrames(std::span<const ScreenElementRect> elements, const char* maskFile, int32_t firstFrameOnly,
                          std::vector<MaskPlane>& frames) {
    // Cleared first, so that no return leaves the caller with the frames of an earlier mask.
    frames.clear();
    if (!maskFile) return false;
    const char* archive = FindPictureArchive(maskFile);
    const int count = GetYipFrameCount(archive, maskFile);
    if (count <= 0) return false;
    // Frame f is placed by entry f - 1 of the table: frames past it have no place.
    const int last = firstFrameOnly ? 1 : std::min<int>(count, std::max<int>(int(elements.size()), 1));
    // One entry more than the frames read, because index 0 stays empty. A file of 5 frames with 3
    // elements reads 3 and makes 4 entries; an empty table still reads frame 1.
    frames.resize(size_t(last) + 1);
    for (int f = 1; f <= last; ++f)
        if (!LoadMaskPlane(f, archive, maskFile, &frames[size_t(f)])) {
            frames.clear();
            return false;
        }
    return true;
}

int32_t LoadScreenMask(std::span<const ScreenElementRect> elements, const char* maskFile, int32_t firstFrameOnly) {
    // The planes live only for this call, so a screen that uses it reads the file again at each
    // opening.
    std::vector<MaskPlane> frames;
    if (!ReadScreenMaskFrames(elements, maskFile, firstFrameOnly, frames)) return 0;
    return ComposeScreenMask(elements, frames);
}

int32_t ComposeScreenMask(std::span<const ScreenElementRect> elements, std::span<const MaskPlane> frames) {
    // The screen is laid whole through frame 1, which must cover its picture.
    if (frames.size() < 2 || !MaskFits(frames[1], slot::kSystemScreen)) return 0;
    const int last = std::min<int>(int(frames.size()) - 1, std::max<int>(int(elements.size()), 1));
    // The screen image must hold the game screen on entry. The copy after the blend puts the
    // result into slot::kSystemScreen, which from then on holds the composed screen instead of the
    // bare picture.
    BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, slot::kSystemScreen,
                  Point{0, 0}, Point{0, 0}, 0, frames[1].plane, kBlendMask);
    CopySlot(slot::kSystemScreen, slot::kScreenImage);
    // Frame 2 goes with elements[1] and the first element slot. The limit above keeps the index
    // within the table, and with an empty table the loop does not run.
    for (int f = 2; f <= last; ++f) {
        const ScreenElementRect& r = elements[size_t(f) - 1];
        const int32_t element = slot::kSystemScreenElements + f - 2;
        // An element whose mask does not fit keeps its slot as it was loaded, and the result is
        // still 1.
        if (!MaskFits(frames[size_t(f)], element)) continue;
        const Point at{r.x, r.y};
        // The ground is read from slot::kSystemScreen and not from the image drawn so far, so an
        // overlapping neighbour does not get into this element.
        BlendSurfaces(Size{r.width, r.height}, Point{0, 0}, slot::kScreenImage, slot::kSystemScreen, element, at, at,
                      0, frames[size_t(f)].plane, kBlendMask);
        const Rect part{r.x, r.y, r.x + r.width, r.y + r.height};
        const Rect home{0, 0, r.width, r.height};
        // The blended rectangle replaces the element's own picture, so the slot now holds element
        // and ground together and can be shown by a plain copy.
        const BlitListEntry list[2] = {{element, slot::kScreenImage, &part, &home, 0}, {}};
        RunBlitList(list);
    }
    return 1;
}

int32_t CaptureMenuBackdrop() {
    const bool plain = Var(kVarAskBeforeQuit) != 0;
    // The capture is reused until backdropValid is cleared, as RedrawAfterRestore does. The flag
    // is set last, so a surface that could not be made is tried again at the next call.
    if (!g_compositor.backdropValid) {
        const MaskPlane& dim = g_systemPlanes.filter;
        if (!dim) return 0;
        ComposeScreen(0, 1);
        if (!CreateSlotSurface(slot::kSystemBackdrop, kScreenW, kScreenH)) return 0;
        if (plain)
            CopySlot(slot::kSystemBackdrop, slot::kScreenImage);
        else
            BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, slot::kSystemBackdrop, slot::kScreenImage,
                          slot::kBackdropDimming, Point{0, 0}, Point{0, 0}, 0, dim.plane, kBlendMask);
        g_compositor.backdropValid = 1;
    }
    // Undimmed, the backdrop goes to the shown page. Dimmed, it goes to the back page while the
    // shown page takes the screen image, so the two pages hold both states.
    const int32_t page = plain ? g_transitionState.shownPage : g_transitionState.backPage;
    CopySlot(page, slot::kSystemBackdrop);
    if (!plain) CopySlot(g_transitionState.shownPage, slot::kScreenImage);
    return page;
}

void PauseGameClock() {
    // Pauses do not nest: a second call keeps the first pauseStart, and a single resume ends the
    // pause.
    if (g_compositor.paused) return;
    PauseMovieForClock(g_movie);
    PauseEffectAnims();
    g_compositor.pauseStart = NowMs();
    g_compositor.paused = 1;
}

void ResumeGameClock(uint32_t extra) {
    if (!g_compositor.paused) return;
    ResumeMovieForClock(g_movie);
    // The effect animations are let go first, so that the shift reaches them.
    UnpauseEffectAnims();
    // Paused at 10000 and resumed at 14000, the timers are shifted by 4000 and go on from where
    // they stood.
    ShiftSceneTimers(NowMs() - g_compositor.pauseStart, extra);
    g_compositor.paused = 0;
}

int32_t ReturnFromOverlayScreen() {
    g_compositor.ScreenReturning = 1;
    CreateSlotSurface(slot::kReturnScreen, kScreenW, kScreenH);
    // Composing the game overwrites the screen image, so the system screen is saved first.
    // Afterwards the back page gets the game and the shown page the system screen, the two ends of
    // the wipe; this must be done before StartTransition.
    CopySlot(slot::kReturnScreen, slot::kScreenImage);
    ComposeScreen(0, 1);
    CopySlot(g_transitionState.backPage, slot::kScreenImage);
    CopySlot(g_transitionState.shownPage, slot::kReturnScreen);
    StartTransition(kReturnWipeKind, kReturnWipeMs);
    StartFrameOverlayFade(kReturnWipeMs);
    return 1;
}

void RedrawAfterRestore() {
    // The kept backdrop is given up, so the next menu composes a new one.
    g_compositor.backdropValid = 0;
    MarkFaceForRedraw();
    CancelTransition();
    MarkCaptionsForRedraw();
    // The message window and its buttons come back with the window image
    // that the composition below asks to rebuild (`clearRequest`).
    RequestFogRefill();
    FillSlot(slot::kStartupFill, 0x402000);
    for (int layer = 0; layer < kLayerCount; ++layer) {
        LayerRecord& l = Layer(layer);
        // The stored filter kind and strength are applied to the layer's picture again; a strength
        // of 0 means the layer has no filter.
        if (l.filterStrength != 0) FilterLayerPicture(layer, l.filterKind, l.filterStrength, 1);
        if (l.zoomed) l.rebuild = 1;
    }
    // With a system screen open, that screen is redrawn in place of the scene; either way one page
    // flip brings the result forward.
    if (!IsSystemScreenOpen()) {
        ComposeScene(0);
        FlipPages();
        return;
    }
    RedrawOpenSystemScreen();
    FlipPages();
}

// No table is freed here: the call puts the saved alpha values back into their plane.
void DeleteBlendTable(AlphaPlaneBackup& backup) { RestoreAlphaRect(backup); }

}  // namespace hs
