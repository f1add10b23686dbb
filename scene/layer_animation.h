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
#include "state/layer_animations.h"
#include "state/scene_layers.h"

namespace hs {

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
// Leaving a skippable sub-script lets every waited-on sequence go.
void ClearAnimationWaits();

// The cel sequence s of layer L shows now: 1..frameCount-1, or 0 for none.
int32_t CurrentCel(int layer, int sequence);

}  // namespace hs
