#include "state/scene_tweens.h"

#include <string>

#include "state/scene_layers.h"

namespace hs {

SceneTweens g_sceneTweens;

void SceneTweens::Reset() {
    move = MoveTween{};
    zoom = ZoomTween{};
    view = PictureView{};
}

// ---- Slot saves ------------------------------------------------------------

void WriteLayerTween(ByteWriter& out, const LayerTween& t) {
    out.i32(t.easing);
    out.i32(t.delayPending);
    out.i32(t.active);
    out.i32(t.scriptMayRun);
    out.u32(t.delay);
    out.u32(t.start);
}

bool ReadLayerTween(ByteReader& in, LayerTween& t) {
    LayerTween r;
    r.easing = in.i32();
    r.delayPending = in.i32();
    r.active = in.i32();
    r.scriptMayRun = in.i32();
    r.delay = in.u32();
    r.start = in.u32();
    if (!in.ok()) return false;
    t = r;
    return true;
}

void WritePictureView(ByteWriter& out, const PictureView& v) {
    out.i32(v.shown);
    out.u32(v.frameMask);
    WriteRect(out, v.pictureRect);
    WriteRect(out, v.srcRect);
    WriteRect(out, v.dstRect);
    out.fixedName(v.name, sizeof v.name);
    out.i32(v.frame.width);
    out.i32(v.frame.height);
    out.i32(v.frame.x);
    out.i32(v.frame.y);
    out.u32(v.frame.keyFlag);
    out.u32(v.frame.packedSize);
    out.u32(0);
    out.u32(0);
    out.i32(v.srcMoving);
    out.i32(v.srcStartX);
    out.i32(v.srcStartY);
    out.i32(v.srcDx);
    out.i32(v.srcDy);
    out.u32(v.srcDuration);
    out.u32(v.srcStart);
    out.i32(v.dstMoving);
    out.i32(v.dstStartX);
    out.i32(v.dstStartY);
    out.i32(v.dstDx);
    out.i32(v.dstDy);
    out.u32(v.dstDuration);
    out.u32(v.dstStart);
    out.i32(v.easing);
    out.i32(v.fadeDirection);
    out.u32(v.fadeDuration);
}

bool ReadPictureView(ByteReader& in, PictureView& v) {
    PictureView r;
    r.shown = in.i32();
    r.frameMask = in.u32();
    r.pictureRect = ReadRect(in);
    r.srcRect = ReadRect(in);
    r.dstRect = ReadRect(in);
    CopyName(r.name, sizeof r.name, in.fixedString(sizeof r.name).c_str());
    r.frame.width = in.i32();
    r.frame.height = in.i32();
    r.frame.x = in.i32();
    r.frame.y = in.i32();
    r.frame.keyFlag = in.u32();
    r.frame.packedSize = in.u32();
    in.skip(8);
    r.srcMoving = in.i32();
    r.srcStartX = in.i32();
    r.srcStartY = in.i32();
    r.srcDx = in.i32();
    r.srcDy = in.i32();
    r.srcDuration = in.u32();
    r.srcStart = in.u32();
    r.dstMoving = in.i32();
    r.dstStartX = in.i32();
    r.dstStartY = in.i32();
    r.dstDx = in.i32();
    r.dstDy = in.i32();
    r.dstDuration = in.u32();
    r.dstStart = in.u32();
    r.easing = in.i32();
    r.fadeDirection = in.i32();
    r.fadeDuration = in.u32();
    if (!in.ok()) return false;
    // The view's moves are added to its rectangles each frame.
    for (const Rect* rect : {&r.pictureRect, &r.srcRect, &r.dstRect})
        if (!IsSavedRect(*rect)) return false;
    for (int32_t c : {r.srcStartX, r.srcStartY, r.srcDx, r.srcDy, r.dstStartX, r.dstStartY, r.dstDx, r.dstDy})
        if (!IsSavedCoordinate(c)) return false;
    v = std::move(r);
    return true;
}

}  // namespace hs
