// The layers' glides as they are kept: the move and the zoom tween that drive
// all seven layers at once and the picture view that glides on its own, with
// their one reset and the field-by-field form slot saves give them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"

namespace hs {

// MoveTween and ZoomTween share one layout.
struct LayerTween {
    int32_t easing = 0;        // 1 ease-out, 2 ease-in, other linear
    int32_t delayPending = 0;
    int32_t active = 0;
    int32_t scriptMayRun = 0;  // 0: the script waits until the tween ends
    uint32_t delay = 0;        // ms before any layer starts
    uint32_t start = 0;        // clock at the commit, moved to the delay's end
};
using MoveTween = LayerTween;
using ZoomTween = LayerTween;

struct PictureView {
    int32_t shown = 0;
    uint32_t frameMask = 0;
    Rect pictureRect;
    Rect srcRect;
    Rect dstRect;
    char name[16] = {};
    YipFrame frame;            // frame 1's record; its width is the mask's row length
    MaskPlane mask;
    int32_t srcMoving = 0;
    int32_t srcStartX = 0;
    int32_t srcStartY = 0;
    int32_t srcDx = 0;
    int32_t srcDy = 0;
    uint32_t srcDuration = 0;
    uint32_t srcStart = 0;
    int32_t dstMoving = 0;
    int32_t dstStartX = 0;
    int32_t dstStartY = 0;
    int32_t dstDx = 0;
    int32_t dstDy = 0;
    uint32_t dstDuration = 0;
    uint32_t dstStart = 0;
    int32_t easing = 0;
    int32_t fadeDirection = 0;  // 0 none, above 0 in, -1 out and hide
    uint32_t fadeDuration = 0;
};

struct SceneTweens {
    MoveTween move;
    ZoomTween zoom;
    PictureView view;
    void Reset();
};
extern SceneTweens g_sceneTweens;

// ---- Slot saves ------------------------------------------------------------
void Sync(RecordSync& io, LayerTween& tween);
void Sync(RecordSync& io, PictureView& view);

}  // namespace hs
