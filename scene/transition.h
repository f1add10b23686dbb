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
#include "scene/rule_images.h"
#include "scene/transition_steps.h"
#include "state/transition_state.h"

namespace hs {

// ---- The pages ---------------------------------------------------------------

// One blit-list copy of the shown page onto the screen image (slot 1).
void CopyShownPageToScreen();

// ---- Control ---------------------------------------------------------------

// True for the kinds a runner pass draws and ends when their last step is
// passed (the table kinds and the runner's own). Kind 0 ends at once and kind
// 47 by the chip layer; every other kind shows nothing and ends only at a
// hold limit.
bool TransitionKindEndsByStep(int32_t kind);
// Starts a transition of `kind` over `duration` ms from now. The caller has
// composed the new scene into the back page. Kind 47 hands both pages to the
// chip layer's 3D transition.
void StartTransition(int32_t kind, uint32_t duration);
// One runner pass: draws the frame into the screen image, ends the
// transition when its time is up, and draws the animated layers over it.
void RunTransition();
// The skip of a skippable script: one more pass, then the screen image onto
// the shown page so that the picture stays as it ended.
void SkipTransition();

}  // namespace hs
