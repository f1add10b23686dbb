// The effect-animation player: short frame animations (sparks, flashes, lens
// effects) laid over the screen image after the scene. Up to three loaded
// animations ("<name>.mat" with its pictures "<name>.yip" and, for masked
// blending, "<name>.msk", all in "effect.arc") and sixteen instances that play
// them at screen places, with a start delay, loops, fades on the first and
// last frame, a hold on the last frame and a timed fade-out on request.
#pragma once

#include <cstdint>
#include <memory>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "state/effect_anim_record.h"

namespace hs {

void CreateEffectAnimPlayer();
void DestroyEffectAnimPlayer();

// Not paused, every instance inactive, no resources.
void InitEffectAnimPlayer(EffectAnimPlayer& player);

// Loads "<name>.mat" and its pictures into resource slot 0..2, freeing what
// the slot held first. 1, or 0 for a slot outside 0..2, a name longer than
// the 12 bytes an archive member and a save hold, or a failed load (the slot
// is then empty).
int32_t LoadEffectAnim(int32_t slot, const char* name);
// Every active instance of the resource stops (reported once); the resource
// is freed.
void UnloadEffectAnim(int32_t slot);
// Frees the three resources, leaving the instances as they are (shutdown).
void FreeEffectAnimResources();
// Unloads the three resources and clears every instance (the return to the
// title and the game-state reset).
void ClearEffectAnims();

// Starts instance 0..15 of a loaded resource at (x, y) after `delayMs`; with
// `hold` it shows its last frame at once and stays. False (nothing changes)
// for an index outside its range or a slot without a loaded resource.
bool PlayEffectAnim(int32_t instance, int32_t slot, int32_t x, int32_t y, uint32_t delayMs, int32_t hold,
                    uint32_t now);
// With `fade`, an active instance freezes on its frame and fades out over
// `fadeMs`; without, it ends at once.
void StopEffectAnim(int32_t instance, uint32_t fadeMs, int32_t fade, uint32_t now);
// An active instance ends at once (skipping).
void EndEffectAnim(int32_t instance);

// The frame an instance shows at `now`, its alpha and its cycle bookkeeping,
// over its resource's header (whose fade-in the end of a cycle clears). True
// when the instance is to be drawn.
bool ChooseEffectAnimFrame(EffectAnimInstance& instance, MatHeader& header, bool paused, uint32_t now);

// Draws every active instance onto the screen image and reports, once, the
// last rectangle of each that ended. Bit 0, 1 or 2 is set when what was drawn
// or reported touches areas[0], [1] or [2].
int32_t DrawEffectAnims(const Rect (&areas)[3], uint32_t now);

// The game clock stands still: every instance shows its frame; after it the
// cycle starts move on by the paused span.
void PauseEffectAnims();
void UnpauseEffectAnims();
void ShiftEffectAnimClocks(uint32_t span);

// The player's block of a slot save (1,011 bytes). Loading frees the three
// resources, reloads each saved one by name (one that fails keeps its error,
// and its instances draw nothing), then reads the instances, each resuming
// at its saved point of the cycle. False when the block is short.
void SaveEffectAnimState(ByteWriter& out);
bool LoadEffectAnimState(ByteReader& in, uint32_t now);

}  // namespace hs
