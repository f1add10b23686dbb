// Transition kind 47, drawn by the chip layer: the old page shatters into
// triangles that spin, grow, fade and fly outwards over the new page; and
// the 3D yes/no box a confirmation dialog shows while it runs.
#pragma once

#include <cstdint>

#include "scene/chip_layer.h"

namespace hs {

// Hands both pages to the 3D transition (nothing while one runs).
void Start3DTransition(int32_t kind, uint32_t duration, int32_t oldPageSlot, int32_t newPageSlot);
// True while the chip layer draws the frame in place of the scene.
bool Is3DModeOn();
// One frame of the 3D layer into the screen image (slot 1).
void Draw3DFrame(uint32_t elapsed);
// The old page as the breaking mesh at progress 0..1.
void DrawChipWave(ChipManager& manager, const Chip& chip, double progress);

// The 3D yes/no box n; with `skipFade` it shows at once. 1 / 0.
int32_t LoadYesNoBox3D(int32_t n, int32_t skipFade);
void DrawYesNoBox3D();
void FadeOutYesNoBox3D();
void FreeYesNoBox3D();
// The box's buttons are loaded.
bool IsYesNoBox3DInUse();

}  // namespace hs
