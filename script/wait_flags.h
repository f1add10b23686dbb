// What a script waits on between frames: the timed wait, the click wait, the
// input lock and the auto-mode pause, with the script's leave to scroll the
// background. Instructions set them, the frame tick and the input routing end
// them, and the interpreter step holds while they are on. Game start-up and
// the return to the title clear them all.
#pragma once

#include <cstdint>

namespace hs {

struct WaitFlags {
    int32_t timerArmed = 0;    // a timed wait is running
    int32_t timerExpired = 0;  // the timed wait ran out
    uint32_t timerStart = 0;   // milliseconds
    uint32_t timerEnd = 0;     // milliseconds
    int32_t clickWait = 0;     // holds the script until the timed wait ends
    int32_t inputLock = 0;     // the player's input is ignored
    int32_t backgroundScrollInput = 0;  // the wheel and the right stick scroll the background

    int32_t autoPause = 0;          // the auto mode's pause holds the script
    uint32_t autoPauseStart = 0;    // milliseconds
    int32_t autoPauseDuration = 0;  // milliseconds; 0: the auto-mode wait for 5 bytes

    void Reset() { *this = WaitFlags{}; }
};
extern WaitFlags g_waitFlags;

}  // namespace hs
