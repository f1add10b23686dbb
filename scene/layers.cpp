/*
 * Loads the background and the picture layers, places and zooms them, and draws each picture layer
 * onto a target slot. Loading fills the layer's slot, mask and record; the zoom calls turn that
 * record into source and destination rectangles and set `rebuild`, and DrawLayer makes the scaled
 * copy when it finds the flag set. Because the record holds name, frame mask, tone and filter, a
 * layer can be loaded again from it, which is how two layers are swapped. A full-screen frame
 * picture is drawn between the layers, at the depth its own record gives.
 */
#include "scene/layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/ascii.h"
#include "host/random.h"
#include "platform/alpha_plane.h"
#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/image_ops.h"
#include "platform/scale.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "scene/layer_animation.h"
#include "state/scene_tweens.h"
#include "state/system_planes.h"

namespace hs {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr int32_t kMonitorFrameWidth = 272;
constexpr int32_t kMonitorFrameHeight = 288;
// The monitor frame begins this far to the left of and above the picture it surrounds.
constexpr int32_t kMonitorFrameDx = 28;
constexpr int32_t kMonitorFrameDy = 40;
constexpr int32_t kNoisePatchSide = 220;
// Constant blend strength for the noise, which is drawn without a mask.
constexpr int32_t kNoiseAlpha = 64;

LayerLoadOutcome Failed(LayerLoadResult result, const char* file) {
    LayerLoadOutcome out;
    out.result = result;
    CopyName(out.file, sizeof out.file, file);
    return out;
}

// Resets only the numbers; a picture layer's scaled mask and surface must be released by the
// caller.
void ResetZoomToNone(LayerRecord& l) {
    l.zoomed = 0;
    l.scaleX = 1.0;
    l.scaleY = 1.0;
    l.angle = 0.0;
}

}  // namespace

Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy) {
    return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The length must leave room for the terminator: the stored name is compared with later requests
// and used to load the picture again.
bool IsStorableLayerName(const char* name) {
    return name && name[0] && std::strlen(name) < size_t(kLayerNameBytes);
}

int32_t ScaleSmoothing() { return g_settings.values[kUseFilt]; }

// ---- Loading ---------------------------------------------------------------

LayerLoadOutcome LoadBackground(const char* name, uint32_t frameMask, int32_t scrollX, int32_t scrollY) {
    // Reads the picture only when the slot does not already hold it, but sets scroll, zoom and
    // visibility anew on every successful call.
    LayerRecord& bg = Layer(0);
    // Remembered before the flag is cleared: unloading the animation frees the picture's slot, so
    // the name alone must not count as already loaded.
    const bool wasAnimated = bg.animated != 0;
    if (wasAnimated) {
        UnloadLayerAnimation(0, 0);
        bg.animated = 0;
    }
    char file[32];
    if (!IsStorableLayerName(name) || !JoinFileName(file, sizeof file, name, ".yip"))
        return Failed(LayerLoadResult::kMissingFile, name ? name : "");
    int32_t w = 0, h = 0;
    // A filter has altered the pixels in the slot, so a filtered picture is read again even under
    // the same name.
    const bool same = !wasAnimated && AsciiEqualNoCase(name, bg.name) && frameMask == bg.frameMask &&
                      bg.filterStrength == 0 && GetSlotSize(slot::kBackgroundPicture, &w, &h);
    if (!same) {
        if (!LoadImageFramesToSlot(slot::kBackgroundPicture, frameMask, FindPictureArchive(file), file, 0))
            return Failed(LayerLoadResult::kMissingFile, file);
        // The record takes the new values only after the load has succeeded.
        bg.filterStrength = 0;
        bg.changed = 1;
        bg.frameMask = frameMask;
        bg.tone = 0;
        CopyName(bg.name, sizeof bg.name, name);
    }
    bg.srcRect = Rect{scrollX, scrollY, scrollX + kScreenW, scrollY + kScreenH};
    bg.dstRect = kScreenRect;
    ResetZoomToNone(bg);
    bg.visible = 1;
    // The middle of the 800 by 600 screen, where the zoom centre rests while no zoom is set.
    g_sceneLayers.anchors.backgroundZoomCentre = Point{400, 300};
    g_sceneLayers.anchors.backgroundZoomTarget = Point{400, 300};
    LayerLoadOutcome out;
    out.pictureLoaded = !same;
    return out;
}

LayerLoadOutcome LoadPictureLayer(int k, const char* name, uint32_t frameMask, int32_t x, int32_t y,
                                  int32_t noDefaultTone) {
    LayerRecord& l = PictureLayer(k);
    const int32_t base = LayerBaseSlot(k + 1);
    const bool wasAnimated = l.animated != 0;
    if (wasAnimated) {
        UnloadLayerAnimation(k + 1, 0);
        l.animated = 0;
    }
    char file[32], maskFile[32];
    if (!IsStorableLayerName(name) || !JoinFileName(file, sizeof file, name, ".yip") ||
        !JoinFileName(maskFile, sizeof maskFile, name, ".msk"))
        return Failed(LayerLoadResult::kMissingFile, name ? name : "");
    // The layer's default tone applies unless the caller declines it; a value that is no known
    // tone becomes 0.
    int32_t tone = noDefaultTone ? 0 : g_sceneLayers.defaultTone.tone[k];
    if (!IsLayerTone(tone)) tone = 0;
    // The tone belongs to this test because it is applied while loading, to the picture and the
    // mask alike. The mask must also still fit the picture in the slot.
    const bool same = !wasAnimated && AsciiEqualNoCase(name, l.name) && frameMask == l.frameMask &&
                      l.filterStrength == 0 && tone == l.tone && MaskFits(l.mask, base);
    if (!same) {
        // Dropped before anything is read, so if the picture fails to load DrawLayer finds no mask
        // and leaves the layer out.
        l.mask = MaskPlane{};
        const std::string archive = FindLayerPictureArchive(file);
        if (!LoadImageFramesToSlot(base, frameMask, archive.c_str(), file, tone))
            return Failed(LayerLoadResult::kMissingFile, file);
        const std::string maskArchive = FindLayerPictureArchive(maskFile);
        if (!LoadMaskPlane(1, maskArchive.c_str(), maskFile, &l.mask, tone) || !MaskFits(l.mask, base)) {
            l.mask = MaskPlane{};
            return Failed(LayerLoadResult::kMissingFile, maskFile);
        }
        // The work surface has the picture's size, since AssembleLayerPicture copies the whole
        // picture into it before adding cels.
        if (!CreateSlotSurface(slot::kLayerWork + k, l.mask.width, l.mask.height))
            return Failed(LayerLoadResult::kNoMemory, file);
        l.filterStrength = 0;
        l.changed = 1;
        l.frameMask = frameMask;
        CopyName(l.name, sizeof l.name, name);
    }
    int32_t w = 0, h = 0;
    GetSlotSize(base, &w, &h);
    l.dstRect = Rect{x, y, x + w, y + h};
    l.srcRect = Rect{0, 0, w, h};
    l.visible = 1;
    ResetZoomToNone(l);
    // The scaled copy was made from the earlier picture or place, so it goes together with the
    // zoom.
    l.zoomMask = MaskPlane{};
    FreeSlotSurface(slot::kLayerZoomWork + k);
    l.tone = tone;
    return {};
}

void SetBackgroundScroll(int32_t x, int32_t y) {
    LayerRecord& bg = Layer(0);
    bg.srcRect = Rect{x, y, x + kScreenW, y + kScreenH};
    if (bg.zoomed) bg.rebuild = 1;
}

void SetPictureLayerPosition(int k, int32_t x, int32_t y) {
    LayerRecord& l = PictureLayer(k);
    // The size always comes from the loaded picture, so only the place changes. A zoomed layer is
    // also flagged for a new scaled copy.
    int32_t w = 0, h = 0;
    GetSlotSize(LayerBaseSlot(k + 1), &w, &h);
    l.dstRect = Rect{x, y, x + w, y + h};
    if (l.zoomed) l.rebuild = 1;
}

// ---- Geometry --------------------------------------------------------------

Rect ScaleRect(double sx, double sy, const Rect& r) {
    // Halves round up, for negative values too: -5 at 0.5 gives -2. The clamp keeps the result
    // within int32_t before the cast. Each edge is rounded by itself, so a width can depend on the
    // position: 3 pixels at 0.5 become 2 from left edge 0 but 1 from left edge 1.
    auto scale = [](int32_t v, double s) {
        const double d = std::floor(double(v) * s + 0.5);
        return int32_t(std::clamp(d, -1.0e9, 1.0e9));
    };
    return Rect{scale(r.left, sx), scale(r.top, sy), scale(r.right, sx), scale(r.bottom, sy)};
}

void SetBackgroundZoom(double sx, double sy, int32_t cx, int32_t cy) {
    // Finds the part of the picture that fills the screen once enlarged. At factor 2 from an 800
    // by 600 window at (0, 0), the view is 400 by 300, and around centre (400, 300) it becomes
    // {200, 150, 600, 450}.
    LayerRecord& bg = Layer(0);
    const Rect scaled = ScaleRect(sx, sy, bg.srcRect);
    const int32_t sw = scaled.Width(), sh = scaled.Height();
    // Also keeps the divisions below from dividing by zero.
    if (sw <= 0 || sh <= 0) {
        bg.onScreen = 0;
        return;
    }
    const int32_t vw = int32_t(double(kScreenW) / sw * bg.srcRect.Width());
    const int32_t vh = int32_t(double(kScreenH) / sh * bg.srcRect.Height());
    if (vw <= 0 || vh <= 0) {
        bg.onScreen = 0;
        return;
    }
    Rect v;
    v.left = bg.srcRect.left + cx - (vw >> 1);
    v.top = bg.srcRect.top + cy - (vh >> 1);
    v.right = v.left + vw;
    v.bottom = v.top + vh;
    // The view is pushed back inside the picture without changing its size. At factor 2 with cx =
    // 100 the left edge would be -100 and moves to 0; with cx = 700 on a picture 800 wide,
    // 500..900 becomes 400..800.
    if (v.left < 0) v = OffsetRect(v, -v.left, 0);
    if (v.top < 0) v = OffsetRect(v, 0, -v.top);
    int32_t pw = 0, ph = 0;
    GetSlotSize(slot::kBackgroundPicture, &pw, &ph);
    if (v.right > pw) v = OffsetRect(v, pw - v.right, 0);
    if (v.bottom > ph) v = OffsetRect(v, 0, ph - v.bottom);
    bg.zoomSrcRect = v;
    bg.zoomDstRect = kScreenRect;
    bg.onScreen = 1;
}

// Works out where the scaled and turned layer lands on the screen and which part of the source
// that needs. It only fills in the geometry and `onScreen`; the pixels are made later in
// DrawLayer.
void SetLayerGeometry(int k, double sx, double sy, double angle) {
    LayerRecord& l = PictureLayer(k);
    const LayerZoomAnchors& anchors = g_sceneLayers.anchors;
    l.zoomSrcRect = l.srcRect;
    const Rect scaled = ScaleRect(sx, sy, l.srcRect);
    const int32_t sw = scaled.Width(), sh = scaled.Height();
    int32_t left, top;
    if (anchors.layerZoomAnchorMode == 1) {
        const int32_t cx = anchors.layerZoomCentre.x, cy = anchors.layerZoomCentre.y;
        // Every point keeps its direction from the centre while its distance is multiplied by the
        // factor: left edge 100, centre 400 and factor 2 give 100 - 300 = -200, which is 600 from
        // the centre instead of 300.
        left = l.dstRect.left - int32_t(double(l.dstRect.left - cx) * (1.0 - sx));
        top = l.dstRect.top - int32_t(double(l.dstRect.top - cy) * (1.0 - sy));
    } else {
        // Without a common centre the layer grows evenly to both sides and downward from a fixed
        // top: a layer 200 wide at 100 scaled by 1.5 is 300 wide and starts at 50.
        left = l.dstRect.left + (l.dstRect.Width() >> 1) - (sw >> 1);
        top = l.dstRect.top;
    }
    Rect box{left, top, left + sw, top + sh};
    const bool rotated = angle != 0.0;
    if (rotated) {
        // The four corners are turned about the middle of the box, and the rectangle enclosing
        // them becomes the new box: 200 by 100 turned by 90 degrees needs 100 by 200.
        const double cx = left + sw / 2.0, cy = top + sh / 2.0;
        const double rad = angle * kDegreesToRadians;
        const double c = std::cos(rad), s = std::sin(rad);
        const double xs[2] = {double(box.left), double(box.right)};
        const double ys[2] = {double(box.top), double(box.bottom)};
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (double x : xs)
            for (double y : ys) {
                const double rx = cx + c * (x - cx) - s * (y - cy);
                const double ry = cy + s * (x - cx) + c * (y - cy);
                minX = std::min(minX, rx);
                maxX = std::max(maxX, rx);
                minY = std::min(minY, ry);
                maxY = std::max(maxY, ry);
            }
        auto round = [](double v) { return int32_t(std::clamp(std::floor(v + 0.5), -1.0e9, 1.0e9)); };
        box = Rect{round(minX), round(minY), round(maxX), round(maxY)};
        // The destination pivot is counted from the box's own corner, the source pivot from the
        // picture's; the turn brings the two together.
        l.pivotDstX = double(box.Width() / 2);
        l.pivotDstY = double(box.Height() / 2);
        l.pivotSrcX = l.srcRect.Width() * 0.5;
        l.pivotSrcY = l.srcRect.Height() * 0.5;
    }
    const Rect clipped{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, kScreenW),
                       std::min(box.bottom, kScreenH)};
    // Nothing visible is left, or the scaled size is zero; leaving here also keeps the divisions
    // below from a zero width or height.
    if (clipped.Empty() || box.Empty()) {
        l.onScreen = 0;
        return;
    }
    if (!rotated) {
        const double bw = box.Width(), bh = box.Height();
        const double srcW = l.zoomSrcRect.Width(), srcH = l.zoomSrcRect.Height();
        // What the screen edge cuts off is taken from the source in proportion. A source 200 wide
        // shown at -200..200 loses half its box on the left, so the source starts at 100.
        l.zoomSrcRect.left += int32_t((clipped.left - box.left) / bw * srcW);
        l.zoomSrcRect.top += int32_t((clipped.top - box.top) / bh * srcH);
        l.zoomSrcRect.right -= int32_t((box.right - clipped.right) / bw * srcW);
        l.zoomSrcRect.bottom -= int32_t((box.bottom - clipped.bottom) / bh * srcH);
    } else {
        // The surface for a turned layer begins at the screen edge, not at the box's corner, so
        // the pivot moves by the part cut off: a left edge of -30 lowers it by 30.
        if (box.left < 0) l.pivotDstX += box.left;
        if (box.top < 0) l.pivotDstY += box.top;
    }
    l.zoomDstRect = clipped;
    l.onScreen = 1;
}

bool IsIdentityZoom(double sx, double sy, double angle) {
    if (sx != 1.0 || sy != 1.0) return false;
    // The angle counts in whole tenths of a degree, the rest cut off: 0.05 is no turn, 720 is two
    // full turns and so none, 359.9 is a turn. An infinite or NaN angle is never identity.
    const double tenths = std::trunc(angle * 10.0);
    return std::isfinite(tenths) && std::fmod(tenths, 3600.0) == 0.0;
}

void SwitchLayerZoomOff(int layer) {
    LayerRecord& l = Layer(layer);
    ResetZoomToNone(l);
    // Only picture layers have a scaled mask and a zoom surface to release.
    if (layer > 0) {
        l.zoomMask = MaskPlane{};
        FreeSlotSurface(slot::kLayerZoomWork + layer - 1);
    }
}

void ZoomPictureLayerNow(int k, double sx, double sy, double angle) {
    LayerRecord& l = PictureLayer(k);
    // The geometry comes first because it decides `onScreen`. A layer that would fall outside the
    // screen gets its zoom switched off instead of being kept as a zoomed one.
    SetLayerGeometry(k, sx, sy, angle);
    // The comparison is exact, so an angle of 360 stays a zoom here although IsIdentityZoom treats
    // it as none.
    if (!l.onScreen || (sx == 1.0 && sy == 1.0 && angle == 0.0)) {
        SwitchLayerZoomOff(k + 1);
        return;
    }
    l.zoomed = 1;
    l.rebuild = 1;
    l.scaleX = sx;
    l.scaleY = sy;
    l.angle = angle;
}

// Below 1.0 the view would have to be larger than the screen-sized window it is taken from.
bool IsBackgroundZoomRefused(double sx, double sy) { return sx < 1.0 || sy < 1.0; }

void ZoomBackgroundNow(double sx, double sy, int32_t cx, int32_t cy) {
    LayerRecord& bg = Layer(0);
    LayerZoomAnchors& anchors = g_sceneLayers.anchors;
    if (sx < 1.0) sx = 1.0;
    if (sy < 1.0) sy = 1.0;
    anchors.backgroundZoomCentre = Point{cx, cy};
    SetBackgroundZoom(sx, sy, cx, cy);
    // The instruction zooms only while both factors enlarge: a factor left at
    // 1.0 switches the zoom off and recentres, whatever the other one says.
    if (bg.onScreen && sx != 1.0 && sy != 1.0) {
        bg.zoomed = 1;
        bg.scaleX = sx;
        bg.scaleY = sy;
        bg.rebuild = 1;
    } else {
        ResetZoomToNone(bg);
        anchors.backgroundZoomCentre = Point{400, 300};
    }
    bg.angle = 0.0;
    // Copied after both branches, so the target also follows when the centre has just gone back to
    // the middle.
    anchors.backgroundZoomTarget = anchors.backgroundZoomCentre;
}

void SetLayerZoomCentre(int32_t x, int32_t y) {
    g_sceneLayers.anchors.layerZoomCentre = Point{x, y};
    for (int k = 0; k < kPictureLayerCount; ++k) {
        LayerRecord& l = PictureLayer(k);
        // Only layers that are shown zoomed are worked out again, each with its stored factors and
        // angle. The centre changes their place only while layerZoomAnchorMode is 1.
        if (!l.visible || !l.zoomed) continue;
        SetLayerGeometry(k, l.scaleX, l.scaleY, l.angle);
        l.rebuild = 1;
    }
}

// ---- Drawing ---------------------------------------------------------------

namespace {

// The picture and its current cels, assembled in the work slot with one list.
void AssembleLayerPicture(int k) {
    // The unchanged picture is copied first and covers the cels of the previous frame. Cels follow
    // in sequence order, so a higher sequence lies over a lower one.
    const int layer = k + 1;
    const LayerRecord& l = Layer(layer);
    const LayerAnimation& anim = Animation(layer);
    const int32_t base = LayerBaseSlot(layer);
    const int32_t work = slot::kLayerWork + k;
    // Room for the picture, one cel per sequence and the empty entry that ends the list.
    BlitListEntry list[kAnimSequenceCount + 2];
    // The list entries point at these rectangles, so they must stay in place until RunBlitList has
    // run.
    Rect celSrc[kAnimSequenceCount];
    Rect celDest[kAnimSequenceCount];
    int n = 0;
    list[n++] = BlitListEntry{work, base, &l.srcRect, &l.srcRect, 0};
    if (l.animated) {
        int c = 0;
        for (int s = 0; s < kAnimSequenceCount; ++s) {
            const int32_t cel = CurrentCel(layer, s);
            if (!cel) continue;
            const YipFrame& f = anim.frames[cel];
            celSrc[c] = Rect{0, 0, f.width, f.height};
            celDest[c] = PlacedRect(f.x, f.y, f.width, f.height);
            list[n++] = BlitListEntry{work, base + cel, &celSrc[c], &celDest[c], f.keyFlag ? kBltSrcColorKey : 0u};
            ++c;
        }
    }
    list[n] = BlitListEntry{};
    RunBlitList(list);
}

// Noise bands over (0, 0, right, bottom) of the work slot, from noise row y0 on.
void BlendNoiseBands(int32_t work, int32_t right, int32_t bottom) {
    // A random first row makes the noise flicker from one draw to the next.
    const int32_t y0 = NextRandom() % kScreenH;
    int32_t srcY = y0;
    for (int32_t ty = 0; ty < bottom;) {
        // Where the noise picture ends it goes on from its top. With 600 rows, y0 = 500 and 300
        // rows to cover, the first band takes rows 500 to 599 and the second rows 0 to 199.
        const int32_t h = std::min(kScreenH - srcY, bottom - ty);
        for (int32_t tx = 0; tx < right; tx += kScreenW) {
            const int32_t w = std::min(kScreenW, right - tx);
            BlendSurfaces(Size{w, h}, Point{0, srcY}, work, work, slot::kNoisePicture, Point{tx, ty}, Point{tx, ty},
                          kNoiseAlpha, nullptr, 0);
        }
        ty += h;
        srcY = 0;
    }
}

}  // namespace

// Gives the layer's opacity for a fade during a move, or -1 when none applies, which also covers
// the time before the layer's own delay is over.
int32_t MoveFadeAlpha(const LayerRecord& l, uint32_t now) {
    const MoveTween& t = g_sceneTweens.move;
    if (!t.active || t.delayPending || !l.moving || l.moveFade == 0 || l.fadeDuration == 0) return -1;
    const uint32_t e = now - t.start;
    if (!(e > l.moveDelay)) return -1;
    // With delay 100, duration 400 and 200 ms elapsed the ratio is 0.25, which gives 63 fading in
    // and 255 - 63 = 192 fading out. After the duration the end value is held.
    const double ratio = double(e - l.moveDelay) / double(l.fadeDuration);
    int32_t a = int32_t(std::min(ratio * 255.0, 255.0));
    if (l.moveFade < 0) a = 255 - a;
    return a;
}

// Builds the layer's picture if needed, takes its scaled copy when zoomed, applies the move fade
// to the mask and blends the result onto the target. Each way out draws the frame picture too,
// because its depth is tied to the layer number and not to whether the layer shows.
void DrawLayer(int32_t target, int k, uint32_t now, int32_t noFade) {
    LayerRecord& l = PictureLayer(k);
    if (!l.visible || !l.mask) {
        DrawFramePicture(target, k);
        return;
    }
    const int32_t work = slot::kLayerWork + k;
    const int32_t zoomSlot = slot::kLayerZoomWork + k;
    // A plain picture would be assembled as a copy of itself: it is drawn
    // from its own slot instead.
    const bool assembled = l.animated || l.tone == kToneNoiseBands || l.zoomed;
    const int32_t picture = assembled ? work : LayerBaseSlot(k + 1);
    if (assembled) AssembleLayerPicture(k);
    // Comes after assembling, so the noise covers the cels as well, and goes only into the work
    // copy: the picture in its own slot stays unchanged.
    if (l.tone == kToneNoiseBands) BlendNoiseBands(work, l.srcRect.right, l.srcRect.bottom);

    uint8_t* mask = l.mask.plane;
    int32_t maskStride = l.mask.width;
    int32_t maskRows = l.mask.height;
    Rect drawRect = l.srcRect;  // in the drawn slot
    if (l.zoomed) {
        if (!l.onScreen) {
            DrawFramePicture(target, k);
            return;
        }
        // The scaled copy is kept between frames and made again only when the flag asks for it.
        if (l.rebuild) {
            l.zoomMask = MaskPlane{};
            const int32_t w = l.zoomDstRect.Width(), h = l.zoomDstRect.Height();
            // Cleared before the attempt and set again if it fails, so the next draw tries once
            // more.
            l.rebuild = 0;
            if (!CreateSlotSurface(zoomSlot, w, h) || !MakeMaskPlane(w, h, l.zoomMask)) {
                // Without its work surfaces the zoomed layer sits this frame out.
                l.rebuild = 1;
                DrawFramePicture(target, k);
                return;
            }
            const Rect dest{0, 0, w, h};
            if (l.angle == 0.0) {
                ScaleBlit(l.zoomSrcRect, SlotSurface(zoomSlot), SlotSurface(work), dest, l.zoomMask.plane,
                          l.mask.plane, ScaleSmoothing(), 1);
            } else {
                RotateZoomSlot(dest, zoomSlot, work, l.zoomMask.plane, l.mask.plane, ScaleSmoothing(), l.scaleX,
                               l.angle, l.pivotDstX, l.pivotDstY, l.pivotSrcX, l.pivotSrcY);
            }
        }
        if (!l.zoomMask) {
            DrawFramePicture(target, k);
            return;
        }
        // From here on the scaled copy replaces the original: mask, stride and rectangle must all
        // change together, and the drawn area starts at (0, 0).
        mask = l.zoomMask.plane;
        maskStride = l.zoomMask.width;
        maskRows = l.zoomMask.height;
        drawRect = Rect{0, 0, l.zoomMask.width, l.zoomMask.height};
    }

    AlphaPlaneBackup backup;
    if (!noFade) {
        const int32_t a = MoveFadeAlpha(l, now);
        // The fade is written into the layer's own mask, with the earlier values kept in `backup`.
        if (a >= 0) ScaleAlphaRect(drawRect, backup, uint16_t(a), mask, maskStride, maskRows);
    }
    const uint32_t flags = kBlendMask | (l.additive ? kBlendAdditive : 0u);
    if (l.zoomed) {
        const Point at{l.zoomDstRect.left, l.zoomDstRect.top};
        BlendSurfaces(Size{drawRect.Width(), drawRect.Height()}, Point{0, 0}, target, target, zoomSlot, at, at, 0,
                      mask, flags);
    } else {
        const Point at{l.dstRect.left, l.dstRect.top};
        const MaskPlane* frameMask = FindSystemMask("chatwnd.msk");
        // The monitor frame lies under the picture and is left out when its mask is not available.
        // A zoomed layer gets neither this frame nor the noise patch.
        if ((l.tone == kToneMonitorNoise || l.tone == kToneMonitor) && frameMask && *frameMask) {
            const Rect fr = MonitorFrameRect(l.dstRect);
            const Point f{fr.left, fr.top};
            BlendSurfaces(Size{fr.Width(), fr.Height()}, Point{0, 0}, target, target, slot::kMonitorFrame, f, f, 0,
                          frameMask->plane, kBlendMask);
        }
        BlendSurfaces(Size{drawRect.Width(), drawRect.Height()}, Point{drawRect.left, drawRect.top}, target, target,
                      picture, at, at, 0, mask, flags);
        if (l.tone == kToneMonitorNoise) {
            // Start rows run from 0 to 355, so the patch of 220 rows ends at row 575 at most,
            // inside the 600 rows BlendNoiseBands takes the noise picture to have.
            const int32_t row = NextRandom() % 356;
            BlendSurfaces(Size{kNoisePatchSide, kNoisePatchSide}, Point{0, row}, target, target,
                          slot::kNoisePicture, at, at, kNoiseAlpha, nullptr, 0);
        }
    }
    // Must follow every blend that uses the mask. Without it the next frame would scale values
    // already faded, and the layer would not get its full opacity back.
    RestoreAlphaRect(backup);
    DrawFramePicture(target, k);
}

// Only the corner of `d` counts, as the frame has a fixed size: a picture at (100, 100) gives {72,
// 60, 344, 348}.
Rect MonitorFrameRect(const Rect& d) {
    const int32_t x = d.left - kMonitorFrameDx, y = d.top - kMonitorFrameDy;
    return Rect{x, y, x + kMonitorFrameWidth, y + kMonitorFrameHeight};
}

// The states follow the positions in `order`, not the layer numbers. A layer that fades while
// changing place gets 2, one that only fades gets its moveFade value, others 0. The result is 1
// only when at least one layer fades and no state is above 1.
int32_t GetLayerFadeStates(uint32_t now, const int order[kPictureLayerCount], int32_t states[kPictureLayerCount]) {
    const MoveTween& t = g_sceneTweens.move;
    bool any = false, blocked = false;
    for (int i = 0; i < kPictureLayerCount; ++i) {
        const LayerRecord& l = PictureLayer(order[i]);
        int32_t s = 0;
        if (l.visible && t.active && !t.delayPending && l.moving && l.moveFade != 0 &&
            l.moveDelay < now - t.start && l.fadeDuration != 0)
            s = (l.moveDx != 0 || l.moveDy != 0) ? 2 : l.moveFade;
        states[i] = s;
        if (s > 1) blocked = true;
        if (s != 0) any = true;
    }
    return (!blocked && any) ? 1 : 0;
}

void BuildScaledFilterMask(const Rect& viewport, const uint8_t* filterBits, int32_t filterStride,
                           int32_t filterWidth, int32_t filterHeight, uint8_t* outBits) {
    // One bit per pixel, the leftmost pixel in the highest bit, so a screen row of 800 takes 100
    // bytes.
    constexpr int32_t kOutStride = kScreenW / 8;
    // Clearing first means that pixels outside the filter, or a null filter, simply stay 0.
    std::memset(outBits, 0, size_t(kOutStride) * kScreenH);
    if (!filterBits) return;
    const int64_t vw = viewport.Width(), vh = viewport.Height();
    for (int32_t y = 0; y < kScreenH; ++y) {
        const int64_t fy = viewport.top + int64_t(y) * vh / kScreenH;
        if (fy < 0 || fy >= filterHeight) continue;
        const uint8_t* row = filterBits + size_t(fy) * size_t(filterStride);
        uint8_t* out = outBits + size_t(y) * kOutStride;
        for (int32_t x = 0; x < kScreenW; ++x) {
            // Takes the nearest filter pixel to the left. For the viewport 200..600, screen x = 10
            // reads filter x = 205, bit 0x04 of byte 25, and writes bit 0x20 of byte 1.
            const int64_t fx = viewport.left + int64_t(x) * vw / kScreenW;
            if (fx < 0 || fx >= filterWidth) continue;
            if (row[fx >> 3] & (0x80 >> (fx & 7))) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

// ---- Filters and swapping --------------------------------------------------

int32_t FilterLayerPicture(int layer, int32_t kind, int32_t strength, int32_t reapply) {
    if (!IsLayerIndex(layer) || kind < 0 || kind >= kLayerFilterKinds) return 0;
    LayerRecord& l = Layer(layer);
    // The record holds one kind with one total strength, so a second kind on top could not be
    // repeated by a reload and is refused.
    if (!reapply && l.filterStrength != 0 && l.filterKind != kind) return 0;
    const SlotFilter filter = kSlotFilters[kind];
    const int32_t base = LayerBaseSlot(layer);
    // A picture layer is filtered together with its mask and needs one that fits; the background
    // has none and passes null.
    uint8_t* mask = layer > 0 && MaskFits(l.mask, base) ? l.mask.plane : nullptr;
    if (layer > 0 && !mask) return 0;
    if (!filter(base, mask, strength)) return 0;
    if (l.animated) {
        const int32_t count = Animation(layer).frameCount;
        // Starts at 1 because the base slot, which is frame 1, has been filtered above.
        for (int32_t f = 1; f < count; ++f)
            if (!filter(base + f, nullptr, strength)) return 0;
    }
    // Strengths add up: 10 and then 20 are stored as 30, and a reload applies 30 in one go. With
    // `reapply` nothing is added, or every reload would raise the total.
    if (!reapply) {
        l.filterStrength += strength;
        l.filterKind = kind;
    }
    if (l.zoomed) l.rebuild = 1;
    return 1;
}

namespace {

// Reloads picture layer k's pictures into its own slots from its record.
bool ReloadPictureLayer(int k) {
    // Expects the record to be in place already and brings slot, mask and work surface in line
    // with it. False as soon as one piece fails.
    const int layer = k + 1;
    LayerRecord& l = Layer(layer);
    const int32_t base = LayerBaseSlot(layer);
    if (l.zoomed) l.rebuild = 1;
    if (l.animated) {
        if (!LoadLayerAnimationFrames(layer)) return false;
        char maskFile[32];
        if (!JoinFileName(maskFile, sizeof maskFile, Animation(layer).name, ".msk")) return false;
        const std::string archive = FindLayerPictureArchive(maskFile);
        if (!LoadMaskPlane(1, archive.c_str(), maskFile, &l.mask, 0) || !MaskFits(l.mask, base)) return false;
    } else if (l.name[0]) {
        char file[32], maskFile[32];
        if (!JoinFileName(file, sizeof file, l.name, ".yip") || !JoinFileName(maskFile, sizeof maskFile, l.name, ".msk"))
            return false;
        const std::string archive = FindLayerPictureArchive(file);
        if (!LoadImageFramesToSlot(base, l.frameMask, archive.c_str(), file, l.tone)) return false;
        const std::string maskArchive = FindLayerPictureArchive(maskFile);
        if (!LoadMaskPlane(1, maskArchive.c_str(), maskFile, &l.mask, l.tone) || !MaskFits(l.mask, base))
            return false;
        // The filter comes last because it works on the loaded picture and its mask.
        if (l.filterStrength != 0 && !FilterLayerPicture(layer, l.filterKind, l.filterStrength, 1)) return false;
    } else {
        // A layer that never got a picture has nothing to load, which counts as success.
        return true;
    }
    // The record may have come from a layer of another size, so the work surface is made again to
    // match the mask.
    return CreateSlotSurface(slot::kLayerWork + k, l.mask.width, l.mask.height) != 0;
}

}  // namespace

// The background goes its own way: it has neither mask nor work surface, only picture, animation
// frames and filter.
bool ReloadLayerFromRecord(int layer) {
    if (layer != 0) return ReloadPictureLayer(layer - 1);
    LayerRecord& bg = Layer(0);
    if (bg.zoomed) bg.rebuild = 1;
    if (bg.animated) return LoadLayerAnimationFrames(0) != 0;
    if (!bg.name[0]) return true;
    char file[32];
    if (!JoinFileName(file, sizeof file, bg.name, ".yip") ||
        !LoadImageFramesToSlot(slot::kBackgroundPicture, bg.frameMask, FindPictureArchive(file), file, bg.tone))
        return false;
    return bg.filterStrength == 0 || FilterLayerPicture(0, bg.filterKind, bg.filterStrength, 1);
}

int32_t SwapLayers(int k1, int k2) {
    // Only the records change places; the pictures are then loaded again into the slots of their
    // new layers. With k1 equal to k2 the call amounts to a reload of that layer.
    if (k1 != k2) {
        std::swap(PictureLayer(k1), PictureLayer(k2));
        std::swap(Animation(k1 + 1), Animation(k2 + 1));
    }
    for (int k : {k1, k2}) {
        LayerRecord& l = PictureLayer(k);
        l.mask = MaskPlane{};
        l.zoomMask = MaskPlane{};
        // The record is kept because loading the frames again needs its name, and its play states
        // let the sequences continue.
        if (l.animated) UnloadLayerAnimation(k + 1, 1);
    }
    // The lower layer is loaded first, and a failure ends the call before the other one is loaded.
    for (int k : {std::min(k1, k2), std::max(k1, k2)})
        if (!ReloadPictureLayer(k)) return 0;
    return 1;
}

// ---- Frame picture and sprite overlays -------------------------------------

void HideFramePicture() {
    FramePicture& f = g_sceneLayers.framePicture;
    FreeSlotSurface(slot::kFramePicture);
    f.mask = MaskPlane{};
    f.shown = 0;
}

int32_t ShowFramePicture(const char* name, int32_t layerIndex) {
    // The old picture goes before the name is even checked, so any failure leaves no frame picture
    // shown.
    HideFramePicture();
    FramePicture& f = g_sceneLayers.framePicture;
    char file[32], maskFile[32];
    if (!name || std::strlen(name) >= size_t(kFramePictureNameBytes) || !JoinFileName(file, sizeof file, name, ".yip") ||
        !JoinFileName(maskFile, sizeof maskFile, name, ".msk"))
        return 0;
    const std::string archive = FindLayerPictureArchive(file);
    int32_t w = 0, h = 0;
    // DrawFramePicture always blends a full screen from (0, 0), so a smaller picture is refused.
    if (!LoadImageToSlot(file, slot::kFramePicture, 1, archive.c_str(), 0) ||
        !GetSlotSize(slot::kFramePicture, &w, &h) || w < kScreenW || h < kScreenH) {
        FreeSlotSurface(slot::kFramePicture);
        return 0;
    }
    const std::string maskArchive = FindLayerPictureArchive(maskFile);
    if (!LoadMaskPlane(1, maskArchive.c_str(), maskFile, &f.mask) || !MaskFits(f.mask, slot::kFramePicture)) {
        HideFramePicture();
        return 0;
    }
    f.layerIndex = layerIndex;
    CopyName(f.name, sizeof f.name, name);
    // Set last, when picture, mask, depth and name are all in place.
    f.shown = 1;
    return 1;
}

void DrawFramePicture(int32_t target, int32_t layerIndex) {
    FramePicture& f = g_sceneLayers.framePicture;
    if (!f.shown || !f.mask) return;
    // Changed in the record itself and before the comparison, so from the first draw on the
    // picture belongs to kFramePictureBehindLayers.
    if (f.layerIndex == kFramePictureBehindAll) f.layerIndex = kFramePictureBehindLayers;
    // DrawLayer calls this for each layer it handles; only the call with the matching number
    // draws.
    if (layerIndex != f.layerIndex) return;
    BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, target, target, slot::kFramePicture, Point{0, 0},
                  Point{0, 0}, 0, f.mask.plane, kBlendMask);
}

LayerLoadOutcome ShowSpriteOverlay(int k, int32_t offsetX, int32_t offsetY, const char* name) {
    SpriteOverlay& o = g_sceneLayers.overlays[k];
    const int32_t slotNo = slot::kSpriteOverlays + k;
    // The offsets are taken over in any case, so an overlay already loaded can be moved by calling
    // again with the same name.
    o.offsetX = offsetX;
    o.offsetY = offsetY;
    int32_t w = 0, h = 0;
    const bool loaded = AsciiEqualNoCase(name ? name : "", o.name) && MaskFits(o.mask, slotNo);
    if (!loaded) {
        char file[32], maskFile[32];
        if (!IsStorableLayerName(name) || !JoinFileName(file, sizeof file, name, ".yip") ||
            !JoinFileName(maskFile, sizeof maskFile, name, ".msk"))
            return Failed(LayerLoadResult::kMissingFile, name ? name : "");
        o.mask = MaskPlane{};
        // The name is cleared before reading and stored again only when picture and mask are both
        // in, so a failed load is not mistaken for a finished one next time.
        o.name[0] = '\0';
        if (!LoadImageToSlot(file, slotNo, 1, FindPictureArchive(file), 0) || !GetSlotSize(slotNo, &w, &h))
            return Failed(LayerLoadResult::kMissingFile, file);
        o.width = w;
        o.height = h;
        if (!LoadMaskPlane(1, FindPictureArchive(maskFile), maskFile, &o.mask) || !MaskFits(o.mask, slotNo)) {
            o.mask = MaskPlane{};
            return Failed(LayerLoadResult::kMissingFile, maskFile);
        }
        CopyName(o.name, sizeof o.name, name);
    }
    o.shown = 1;
    return {};
}

}  // namespace hs
