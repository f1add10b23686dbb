// The picture's own state as it is kept: the game clock standing still and
// since when, whether the menu backdrop is held, and the return wipe from a
// system screen, with their one reset.
#pragma once

#include <cstdint>

namespace hs {

struct CompositorState {
    int32_t paused = 0;            // the game clock stands still
    uint32_t pauseStart = 0;
    int32_t backdropValid = 0;     // slot 2028 holds the menu backdrop
    int32_t ScreenReturning = 0;   // the return wipe from a system screen runs
    void Reset();
};
extern CompositorState g_compositor;

}  // namespace hs
