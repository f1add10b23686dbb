// The per-frame update: advances what runs by itself, composes the scene
// when it changed, lays the layers above it over the screen image and hands
// the screen image to the display.
#pragma once

#include <cstdint>

namespace hs {

// Elapsed time in 15 ms steps: at least 1, and the same capped at 8.
struct FrameSteps {
    int32_t steps = 1;
    int32_t cappedSteps = 1;
};
FrameSteps ComputeFrameSteps(uint32_t elapsed);

void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip);

}  // namespace hs
