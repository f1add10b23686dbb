/*
 * Holds the shared tween record, clears it, and carries its parts through slot saves. Each Sync
 * serves both saving and loading, so the order of its calls is the save format and must not
 * change. The move and zoom tweens pass through the one LayerTween overload, since both types are
 * aliases of it.
 */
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

void Sync(RecordSync& io, LayerTween& t) {
    io.Field(t.easing);
    io.Field(t.delayPending);
    io.Field(t.active);
    io.Field(t.scriptMayRun);
    io.Field(t.delay);
    io.Field(t.start);
}

void Sync(RecordSync& io, PictureView& v) {
    io.Field(v.shown);
    io.Field(v.frameMask);
    Sync(io, v.pictureRect);
    Sync(io, v.srcRect);
    Sync(io, v.dstRect);
    io.Name(v.name);
    io.Field(v.frame.width);
    io.Field(v.frame.height);
    io.Field(v.frame.x);
    io.Field(v.frame.y);
    io.Field(v.frame.keyFlag);
    io.Field(v.frame.packedSize);
    // The mask's place, kept as zeros; the mask itself does not go through the save.
    io.Zeros(8);
    io.Field(v.srcMoving);
    io.Field(v.srcStartX);
    io.Field(v.srcStartY);
    io.Field(v.srcDx);
    io.Field(v.srcDy);
    io.Field(v.srcDuration);
    io.Field(v.srcStart);
    io.Field(v.dstMoving);
    io.Field(v.dstStartX);
    io.Field(v.dstStartY);
    io.Field(v.dstDx);
    io.Field(v.dstDy);
    io.Field(v.dstDuration);
    io.Field(v.dstStart);
    io.Field(v.easing);
    io.Field(v.fadeDirection);
    io.Field(v.fadeDuration);
    // The view's moves are added to its rectangles each frame.
    for (const Rect* rect : {&v.pictureRect, &v.srcRect, &v.dstRect}) io.Check(IsSavedRect(*rect));
    // With each value held to 2^20 either way, a start plus its delta stays within 2^21.
    for (int32_t c : {v.srcStartX, v.srcStartY, v.srcDx, v.srcDy, v.dstStartX, v.dstStartY, v.dstDx, v.dstDy})
        io.Check(IsSavedCoordinate(c));
}

}  // namespace hs
