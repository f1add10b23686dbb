// What a script waits on between frames: the timed wait, the click wait, the
// input lock and the auto-mode pause. Instructions set them, the frame tick
// and the input routing end them, and the interpreter step holds while they
// are on. Game start-up and the return to the title clear them all.
#pragma once

#include <cstdint>

namespace hs {

extern int32_t timerArmed;    // a timed wait is running
extern int32_t timerExpired;  // the timed wait ran out
extern uint32_t timerStart;   // milliseconds
extern uint32_t timerEnd;     // milliseconds
extern int32_t clickWait;     // holds the script until the timed wait ends
extern int32_t inputLock;     // the player's input is ignored

extern int32_t autoPause;            // the auto mode's pause holds the script
extern uint32_t autoPauseStart;      // milliseconds
extern int32_t autoPauseDuration;    // milliseconds; 0: the auto-mode wait for 5 bytes

// Clears every flag above.
void ClearWaitFlags();

}  // namespace hs
