// This frame's input, taken to what is open: the game, a choice, a dialog or
// a system screen.
#pragma once

#include "platform/input.h"

#include <cstdint>

namespace hs {

// Routes this frame's keys, pad and mouse. Gives back whether the mouse was
// used (the cursor then stays shown) and whether the skip key is held (either
// Ctrl key or pad bit 13).
void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                        int32_t& forceSkip);

}  // namespace hs
