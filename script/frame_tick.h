// The game's clocks, advanced once a frame: play time, the timed wait, the
// cycle counter of looping indicators, the auto mode and the button latches.
#pragma once

#include "state/frame_tick.h"
#include "state/input_actions.h"

#include <cstdint>

namespace hs {

inline constexpr int32_t AutoWaitTable[12] = {16777215, 7, 10, 20, 30, 40, 50, 55, 60, 65, 70, 75};

// The whole tick: play time, then the clocks. The screens' frame step runs
// the confirmed action between the two, so that it takes effect before the
// script runs.
void TickFrame(uint32_t elapsed, uint32_t now);
void AdvancePlayTime(uint32_t elapsed);
void TickClocks(uint32_t now);
// Each latch slot whose key went down this frame is taken (from now), each
// whose key came up is let go; a press and a release in one frame leave it
// let go.
void LatchButtons(const InputActions& in, uint32_t now);

}  // namespace hs
