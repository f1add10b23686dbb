// The running transition's clock and pages: the table of step counts, the
// time-to-step computation, ending or stopping it where it stands, the page
// flip, and the pause compensation. What the effects drawn below the
// transition read of it and call on it.
#pragma once

#include <cstdint>

#include "state/transition_state.h"

namespace hs {

// 10 for 9, else 9.
int32_t OtherPage(int32_t page);
// The back page becomes the shown page and the other page the back page.
void FlipPages();

// The last step of a kind (a kind above 100 counts as kind - 100); 0 for the
// kinds without an entry.
int32_t GetTransitionStepCount(int32_t kind);
// The current step on a scale of `range`: trunc(elapsed / duration * range);
// 0 for range 0, no time passed or duration 0; range + 1 when out of int32.
int32_t GetTransitionProgress(int32_t range);
int32_t GetTransitionProgressAt(int32_t range, uint32_t now);
// Ends the transition: inactive, the back page becomes the shown page.
void FinishTransition();
// Stops a running transition where it stands, pages unswapped.
void CancelTransition();
// The pause compensation: a running transition resumes where it stood.
void ShiftTransitionStart(uint32_t span);
// Picture layer record `layer` (1..6) got a new picture or animation: it is
// no longer drawn over running transitions.
void ClearTransitionLiveLayer(int layer);

}  // namespace hs
