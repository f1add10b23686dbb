// Cel animations of the scene layers: the ".anm" definitions (up to 100
// sequences of up to 100 timed steps), the frames they show in the layer's
// slots, and the time-based advance the frame driver runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/bytes.h"
#include "platform/yip.h"
#include "scene/layer_load.h"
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
inline constexpr size_t kLayerAnimationSize = 126832;

struct LayerAnimations {
    LayerAnimation anims[kLayerCount];
    void Reset();
};
extern LayerAnimations g_layerAnimations;

inline LayerAnimation& Animation(int layer) { return g_layerAnimations.anims[layer]; }

// ---- The ".anm" file -------------------------------------------------------

// The definition part of a file (name and sequences), read value by value
// as far as `size` bytes go: a shorter file leaves the rest of `out` as it
// was, bytes past the definition are not read. The name is cut at its 12th
// character. False only without data.
bool ParseAnmFile(const uint8_t* data, size_t size, LayerAnimation& out);
// Step counts of every sequence (steps before the first -1).
void ComputeStepCounts(LayerAnimation& anim);

// ---- Loading ---------------------------------------------------------------

// Reads "<file>" from `archive` (null or empty: a loose file in the working
// folder), then loads its frames into the layer's slots. 1 / 0 (missing file,
// no frames, more than kAnimFrameCount, a failed frame). Steps naming cels the
// picture does not hold are kept; they show nothing.
int32_t LoadLayerAnimation(const char* file, const char* archive, int layer);
// Every frame of "<name>.yip" into slots base + f - 1, its record into frames[f - 1].
int32_t LoadLayerAnimationFrames(int layer);
// Frees the slots of the animation's frames (base .. base + count - 1, frame 1
// being the layer's own picture); clears the record unless `keep`.
void UnloadLayerAnimation(int layer, int32_t keep);

// The load instruction's whole effect on layer L (0..6) at (x, y): the
// definition "<baseName>.anm", its frames, and for picture layers its mask.
LayerLoadOutcome LoadAnimationIntoLayer(int layer, const char* baseName, int32_t x, int32_t y);

// ---- Playing ---------------------------------------------------------------

int32_t FindAnimFrame(int sequence, int layer, uint32_t elapsed, double* blend);
// The layers whose pictures changed, one bit each (1 << layer); 0 when
// nothing must be redrawn.
int32_t AdvanceLayerAnimations(int firstLayer, uint32_t now);
int32_t IsLayerAnimationWaiting();

void StartAnimationSequence(int layer, int sequence, uint32_t now);
void EndAnimationSequence(int layer, int sequence, int32_t wait);
void StopAnimationSequence(int layer, int sequence);
// Frame index from the script: cel n's record is frames[n]. False when outside.
bool SetAnimationFramePosition(int layer, int frame, int32_t x, int32_t y);
inline bool IsAnimSequenceIndex(int32_t s) { return s >= 0 && s < kAnimSequenceCount; }
// Leaving a skippable sub-script lets every waited-on sequence go.
void ClearAnimationWaits();

// The cel sequence s of layer L shows now: 1..frameCount-1, or 0 for none.
int32_t CurrentCel(int layer, int sequence);

// ---- Slot saves ------------------------------------------------------------
void WriteLayerAnimation(ByteWriter& out, const LayerAnimation& anim);
// False for steps or counts no playing could use, `anim` then holding what
// was read, to be thrown away; names re-terminated. Cels are kept as they are
// (only loaded ones are drawn).
bool ReadLayerAnimation(ByteReader& in, LayerAnimation& anim);

}  // namespace hs
