// The layers' cel animations as they are kept: per layer its ".anm"
// definition (sequences of timed steps), the frame records of its picture and
// where each sequence stands, with their one reset and the field-by-field
// form slot saves give them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/yip.h"
#include "state/scene_layers.h"

namespace hs {

inline constexpr int kAnimSequenceCount = 100;
inline constexpr int kAnimStepCount = 100;
inline constexpr int kAnimFrameCount = 100;   // image frames one animation picture may hold
inline constexpr int kAnimNameBytes = 13;
inline constexpr size_t kAnmFileSize = 13 + kAnimSequenceCount * (4 + kAnimStepCount * 12);  // 120,413
inline constexpr int32_t kAnimStepEnd = -1;

struct AnimSequence {
    uint32_t loop = 0;
    int32_t image[kAnimStepCount] = {};          // -1 ends; 0 nothing; n cel n (image frame n + 1)
    uint32_t duration[kAnimStepCount] = {};      // ms
    uint32_t blendPercent[kAnimStepCount] = {};  // the cel fades in over this part of its step
};

struct AnimSequenceState {
    int32_t stepCount = 0;
    int32_t step = 0;
    double blend = 0.0;
    int32_t restarted = 0;
    int32_t running = 0;
    int32_t waitedOn = 0;
    int32_t stopRequested = 0;
    int32_t finished = 0;
    uint32_t startTime = 0;
};

struct LayerAnimation {
    char name[kAnimNameBytes] = {};
    AnimSequence sequences[kAnimSequenceCount];
    int32_t dirty = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    YipFrame frames[kAnimFrameCount];  // entry f - 1: image frame f
    AnimSequenceState states[kAnimSequenceCount];
    // Not saved: the frames loaded into the layer's slots (0 while none are).
    int32_t frameCount = 0;
};

struct LayerAnimations {
    LayerAnimation anims[kLayerCount];
    void Reset();
};
extern LayerAnimations g_layerAnimations;

inline LayerAnimation& Animation(int layer) { return g_layerAnimations.anims[layer]; }
inline bool IsAnimSequenceIndex(int32_t s) { return s >= 0 && s < kAnimSequenceCount; }

// ---- Slot saves ------------------------------------------------------------
// Steps or counts no playing could use are refused; names re-terminated.
// Cels are kept as they are (only loaded ones are drawn).
void Sync(RecordSync& io, LayerAnimation& anim);

}  // namespace hs
