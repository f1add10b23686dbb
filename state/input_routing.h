// What the input routing keeps between frames: the device the player used
// last and the held skip key.
#pragma once

#include <cstdint>

namespace hs {

struct InputRoutingState {
    // The mouse was the device used last (1 after movement or a press, 0
    // after a key or pad press): arrows then leave the choice cursor alone.
    int32_t MouseLastUsed = 1;
    // Either Ctrl key or pad bit 13 is held this frame.
    int32_t SkipKeyHeld = 0;
    void Reset() { *this = InputRoutingState{}; }
};
extern InputRoutingState g_inputRouting;

}  // namespace hs
