// The game's clocks, advanced once a frame: play time, the timed wait, the
// cycle counter of looping indicators, the auto mode and the button latches.
#pragma once

#include "platform/input.h"

#include <cstdint>

namespace hs {

extern uint32_t PlayTimeTotal;  // over all games; kept in the system file
extern uint32_t PlayTimeGame;   // this game; kept in slot saves
extern int32_t CycleCounter;    // 0..43
extern uint32_t CycleLastStep;

struct AutoMode {
    int32_t autoOn = 0;
    int32_t autoTimerRunning = 0;   // the message is fully shown, its wait runs
    int32_t autoMessageLength = 0;  // bytes of the current message
    uint32_t autoStart = 0;         // shifted by paused spans
};
extern AutoMode g_autoMode;

inline constexpr int32_t AutoWaitTable[12] = {16777215, 7, 10, 20, 30, 40, 50, 55, 60, 65, 70, 75};

struct ButtonLatchSlot {
    int32_t state = 0;
    uint32_t time = 0;
};
struct ButtonLatch {
    ButtonLatchSlot slots[16];
};
extern ButtonLatch g_buttonLatch;

// The message fields the auto mode releases (all MessageState's).
struct TickMessageFields {
    int32_t* pageFadeRequest = nullptr;
    int32_t* clickWaitAtEnd = nullptr;
    int32_t* waitingForClick = nullptr;
    int32_t* revealAllRequest = nullptr;
    int32_t* messageActive = nullptr;
    int32_t* timedReveal = nullptr;
    int32_t* revealComplete = nullptr;
};

// What the tick reads from and starts in other parts. Unset links read as
// "nothing open, nothing playing"; the owners set them before the first frame.
struct FrameTickLinks {
    void (*runConfirmedAction)() = nullptr;    // the confirmation dialog's dispatcher
    bool (*mainWindowMinimized)() = nullptr;
    bool (*dialogOrSystemMenuOpen)() = nullptr;
    // Any of: save/load, configuration or backlog screen, system menu or
    // dialog open, a transition running, a confirmed action pending, the
    // window hidden by the player, the screen returning.
    bool (*autoModeBlocked)() = nullptr;
    bool (*voicePlaying)() = nullptr;          // IsVoicePlaying() == 1
    bool (*textFadeActive)() = nullptr;
    // Novel mode: counts the finished message's lines unless already counted.
    void (*countNovelLines)() = nullptr;
    TickMessageFields message;
};
FrameTickLinks& GetFrameTickLinks();

void TickFrame(uint32_t elapsed, uint32_t now);
void LatchButtons(const ButtonState& keys, const ButtonState& pad, uint32_t now);

// Game start-up: every value above back to 0.
void ClearFrameTickState();

}  // namespace hs
