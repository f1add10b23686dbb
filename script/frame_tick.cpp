#include "script/frame_tick.h"

#include "platform/settings.h"
#include "platform/window.h"
#include "script/wait_flags.h"

namespace hs {

uint32_t PlayTimeTotal = 0;
uint32_t PlayTimeGame = 0;
int32_t CycleCounter = 0;
uint32_t CycleLastStep = 0;
AutoMode g_autoMode;
ButtonLatch g_buttonLatch;

namespace {

int32_t g_unlinked[7] = {};  // message fields until the message state links its own

int32_t& Field(int32_t* p, int index) { return p ? *p : g_unlinked[index]; }

bool Ask(bool (*f)()) { return f && f(); }

int32_t WaitPerByte() {
    int32_t i = g_settings.values[kAutoMsg];
    if (i < 0) i = 0;
    if (i > 11) i = 11;
    return AutoWaitTable[i];
}

// Joypad bits latched in slots 8..15.
constexpr int kPadBits[8] = {0, 1, 2, 3, 8, 9, 12, 13};

}  // namespace

FrameTickLinks& GetFrameTickLinks() {
    static FrameTickLinks links = [] {
        FrameTickLinks l;
        // Until the confirmation dialog exists a close request is yes at once.
        l.runConfirmedAction = AnswerCloseRequestAtOnce;
        return l;
    }();
    return links;
}

void TickFrame(uint32_t elapsed, uint32_t now) {
    FrameTickLinks& links = GetFrameTickLinks();
    TickMessageFields& m = links.message;
    PlayTimeTotal += elapsed;
    PlayTimeGame += elapsed;

    if (links.runConfirmedAction) links.runConfirmedAction();

    // The end time may lie past a clock wrap: compare the difference.
    if (timerArmed && int32_t(now - timerEnd) >= 0) {
        timerArmed = 0;
        timerExpired = 1;
    }
    if (clickWait && timerExpired) clickWait = 0;

    if (!Ask(links.dialogOrSystemMenuOpen) && now - CycleLastStep > 28) {
        CycleLastStep = now;
        CycleCounter = CycleCounter >= 43 ? 0 : CycleCounter + 1;
    }

    if (g_autoMode.autoOn && !Ask(links.mainWindowMinimized) && g_autoMode.autoTimerRunning &&
        !Ask(links.autoModeBlocked)) {
        const uint32_t t = now - g_autoMode.autoStart;
        if (!autoPause) {
            const int64_t wait = int64_t(WaitPerByte()) * g_autoMode.autoMessageLength;
            if (int64_t(t) >= wait && !Ask(links.voicePlaying) && !Ask(links.textFadeActive)) {
                if (!Field(m.pageFadeRequest, 0) && Field(m.clickWaitAtEnd, 1) && Field(m.waitingForClick, 2)) {
                    if (links.countNovelLines) links.countNovelLines();
                    Field(m.revealAllRequest, 3) = 0;
                    Field(m.messageActive, 4) = 0;
                    Field(m.waitingForClick, 2) = 0;
                } else if (Field(m.pageFadeRequest, 0) && Field(m.clickWaitAtEnd, 1)) {
                    Field(m.waitingForClick, 2) = 0;
                }
            }
        } else if (autoPauseDuration == 0) {
            if (int64_t(t) >= int64_t(WaitPerByte()) * 5) autoPause = 0;
        }
    }

    if (Field(m.timedReveal, 5) && Field(m.revealComplete, 6) && Field(m.waitingForClick, 2))
        Field(m.timedReveal, 5) = 0;

    if (autoPause && autoPauseDuration != 0 && now - autoPauseStart >= uint32_t(autoPauseDuration))
        autoPause = 0;

    for (ButtonLatchSlot& s : g_buttonLatch.slots) {
        if (s.state == 1 && now - s.time > 500) {
            s.state = 0;
            s.time = now;
        }
    }
}

void LatchButtons(const ButtonState& keys, const ButtonState& pad, uint32_t now) {
    for (int k = 0; k < 4; ++k)
        if (keys.pressed & (1u << k)) g_buttonLatch.slots[k] = {1, now};
    for (int k = 0; k < 4; ++k)
        if (keys.released & (1u << k)) g_buttonLatch.slots[k].state = 0;
    for (int i = 0; i < 8; ++i)
        if (pad.pressed & (1u << kPadBits[i])) g_buttonLatch.slots[8 + i] = {1, now};
    for (int i = 0; i < 8; ++i)
        if (pad.released & (1u << kPadBits[i])) g_buttonLatch.slots[8 + i].state = 0;
}

void ClearFrameTickState() {
    PlayTimeTotal = 0;
    PlayTimeGame = 0;
    CycleCounter = 0;
    CycleLastStep = 0;
    g_autoMode = AutoMode{};
    g_buttonLatch = ButtonLatch{};
}

}  // namespace hs
