// The rule images the wipes blend through: the script's own (loaded by
// name, kept in the transition's record, reloaded after a slot save) and the
// ramp built from it or from the system rule image.
#pragma once

#include <cstdint>

#include "platform/slot_loaders.h"

namespace hs {

// Loads frame 1 of "<name>.msk" (picture-archive choice) as the script's rule
// image, freeing any earlier one. False (and no image) when the file is
// missing or damaged, is not an 8-bit 800 x 600 mask, or the name does not
// fit the record.
bool LoadRuleImage(const char* name);
void FreeRuleImage();
// A slot save's record came back: the image named there is loaded again.
// False when it cannot be.
bool ReloadRuleImage();
// A plane fit to be read as a rule image (800 x 600).
bool IsRulePlane(const MaskPlane& plane);

// Fills the rule ramp (clamp(level - r), or clamp(level + r - 255) inverted)
// from `which`: 0 the script's rule image (0 returned, nothing built, when
// none is loaded), 1 the system rule image, otherwise `plane`. 1 built.
int32_t BuildRuleRamp(int32_t which, const MaskPlane* plane, int32_t level, int32_t inverted);
// The ramp the rule wipes blend through (zero until the first build).
const uint8_t* RuleRamp();

}  // namespace hs
