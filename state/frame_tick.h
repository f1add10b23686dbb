// The game's clocks as the frame tick advances them: play time, the cycle
// counter of looping indicators, the auto mode and the button latches.
#pragma once

#include <cstdint>

namespace hs {

struct AutoMode {
    int32_t autoOn = 0;
    int32_t autoTimerRunning = 0;   // the message is fully shown, its wait runs
    int32_t autoMessageLength = 0;  // bytes of the current message
    uint32_t autoStart = 0;         // shifted by paused spans
};

struct ButtonLatchSlot {
    int32_t state = 0;
    uint32_t time = 0;
};
struct ButtonLatch {
    ButtonLatchSlot slots[16];
};

// The game's clocks and what the tick advances with them.
struct FrameTickState {
    uint32_t PlayTimeTotal = 0;  // over all games; kept in the system file
    uint32_t PlayTimeGame = 0;   // this game; kept in slot saves
    int32_t CycleCounter = 0;    // 0..43
    uint32_t CycleLastStep = 0;
    AutoMode autoMode;
    ButtonLatch buttonLatch;
    void Reset() { *this = FrameTickState{}; }
};
extern FrameTickState g_frameTick;

// The click-wait icon starts its animation again.
void ResetClickIconAnimation();

}  // namespace hs
