// Leaving an open system screen as the player does with the right button:
// its wipe to the end first, then the button as often as it takes (an entry
// goes back by its list), until the game's line shows whole again.
#pragma once

#include "state/compositor_state.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"

#include <memory>

namespace hs::testing {

// A line with a keyword link for the screens to open over, recorded in the
// backlog; the game idles under them.
inline const char* const kLineUnderTheScreens = R"(
    ShowMessage 1, 0, 0, "画面を開きます。%TS003信号%TEの話%K"
idle:
    YieldFrame
    Jump idle
)";

// The game started on `script` and brought to its first line shown whole,
// the pointer parked on the window's lower edge; null when it could not be.
inline std::unique_ptr<FrameHarness> GameOnItsLine(const char* script) {
    auto h = std::make_unique<FrameHarness>(WithStart(script));
    if (!h->started() || !h->RunUntil(LineShownWhole)) return nullptr;
    h->MouseTo(400, 590);
    h->RunFrames(1);
    return h;
}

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
