// Leaving an open system screen as the player does with the right button:
// its wipe to the end first, then the button as often as it takes (an entry
// goes back by its list), until the game's line shows whole again.
#pragma once

#include "state/compositor_state.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"

namespace hs::testing {

inline bool BackToTheLine(FrameHarness& h) {
    for (int tries = 0; tries < 3 && IsSystemScreenOpen(); ++tries) {
        h.RunUntil([] { return !IsTransitionActive(); }, 100);
        h.MouseButton(1, true);
        h.RunFrames(1);
        h.MouseButton(1, false);
    }
    return h.RunUntil([] { return !IsSystemScreenOpen() && !g_compositor.ScreenReturning; }, 100) &&
           h.RunUntil(LineShownWhole, 100);
}

}  // namespace hs::testing
