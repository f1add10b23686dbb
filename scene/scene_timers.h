// Every running scene timer moved on at once after the game clock stood
// still (the window inactive, a system screen open), so that nothing jumps.
#pragma once

#include <cstdint>

namespace hs {

// Adds span + extra to every running scene timer: the timed wait, the layer
// animations, the tweens and the picture view, the overlay picture, the
// transition, the effect animations, the auto mode and the weather.
void ShiftSceneTimers(uint32_t span, uint32_t extra);

}  // namespace hs
