// Screen transitions: the record of the running one, the table of kinds and
// their step counts, starting, the time-to-step computation, the effect skip,
// ending (by step, by the hold limit, or at once) and the page swap; the rule
// images and the ramp built from them; the animated layers drawn over a
// running transition. The two full-screen pages (slots 9 and 10) live here:
// one is shown, the scene is composed into the other, and a flip or a
// finished transition swaps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "state/transition_state.h"

namespace hs {

// ---- The pages ---------------------------------------------------------------

// 10 for 9, else 9.
int32_t OtherPage(int32_t page);
// The back page becomes the shown page and the other page the back page.
void FlipPages();
// One blit-list copy of the shown page onto the screen image (slot 1).
void CopyShownPageToScreen();

// ---- Control ---------------------------------------------------------------

// The last step of a kind (a kind above 100 counts as kind - 100); 0 for the
// kinds without an entry.
int32_t GetTransitionStepCount(int32_t kind);
// True for the kinds a runner pass draws and ends when their last step is
// passed (the table kinds and the runner's own). Kind 0 ends at once and kind
// 47 by the chip layer; every other kind shows nothing and ends only at a
// hold limit.
bool TransitionKindEndsByStep(int32_t kind);
// Starts a transition of `kind` over `duration` ms from now. The caller has
// composed the new scene into the back page. Kind 47 hands both pages to the
// chip layer's 3D transition.
void StartTransition(int32_t kind, uint32_t duration);
// The current step on a scale of `range`: trunc(elapsed / duration * range);
// 0 for range 0, no time passed or duration 0; range + 1 when out of int32.
int32_t GetTransitionProgress(int32_t range);
int32_t GetTransitionProgressAt(int32_t range, uint32_t now);
// One runner pass: draws the frame into the screen image, ends the
// transition when its time is up, and draws the animated layers over it.
void RunTransition();
// Ends the transition: inactive, the back page becomes the shown page.
void FinishTransition();
// Stops a running transition where it stands, pages unswapped.
void CancelTransition();
// The skip of a skippable script: one more pass, then the screen image onto
// the shown page so that the picture stays as it ended.
void SkipTransition();
// The pause compensation: a running transition resumes where it stood.
void ShiftTransitionStart(uint32_t span);
// Picture layer record `layer` (1..6) got a new picture or animation: it is
// no longer drawn over running transitions.
void ClearTransitionLiveLayer(int layer);

// ---- Rule images -----------------------------------------------------------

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
