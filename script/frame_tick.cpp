#include "script/frame_tick.h"

#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/window.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "script/message_decide.h"
#include "state/confirm_dialog.h"
#include "state/screen_modes.h"
#include "state/wait_flags.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "script/sound_channels.h"
#include "text/text_fade.h"

namespace hs {

namespace {

int32_t WaitPerByte() {
    int32_t i = g_settings.values[kAutoMsg];
    if (i < 0) i = 0;
    if (i > 11) i = 11;
    return AutoWaitTable[i];
}

bool DialogOrSystemMenuOpen() { return g_confirmDialog.open || g_screenModes.systemMenuOpen; }

bool MainWindowMinimized() { return MainWindow() && MainWindow()->IsMinimized(); }

// The auto mode waits while a screen, the system menu, a dialog or a
// transition stands over the game, while a confirmed action is still to be
// carried out, and while the player has hidden the window.
bool AutoModeHeld() {
    return ConfigOrSaveLoadOpen() || IsBacklogOpen() || DialogOrSystemMenuOpen() ||
           g_confirmDialog.action != ConfirmedAction::kNone || IsTransitionActive() || g_messageState.windowHidden ||
           g_compositor.ScreenReturning;
}

}  // namespace

void AdvancePlayTime(uint32_t elapsed) {
    g_frameTick.PlayTimeTotal += elapsed;
    g_frameTick.PlayTimeGame += elapsed;
}

void TickFrame(uint32_t elapsed, uint32_t now) {
    AdvancePlayTime(elapsed);
    TickClocks(now);
}

void TickClocks(uint32_t now) {
    FrameTickState& t = g_frameTick;
    WaitFlags& w = g_waitFlags;
    const MessageState& m = g_messageState;

    // The end time may lie past a clock wrap: compare the difference.
    if (w.timerArmed && int32_t(now - w.timerEnd) >= 0) {
        w.timerArmed = 0;
        w.timerExpired = 1;
    }
    if (w.clickWait && w.timerExpired) w.clickWait = 0;

    if (!DialogOrSystemMenuOpen() && now - t.CycleLastStep > 28) {
        t.CycleLastStep = now;
        t.CycleCounter = t.CycleCounter >= 43 ? 0 : t.CycleCounter + 1;
    }

    AutoMode& a = t.autoMode;
    if (a.autoOn && !MainWindowMinimized() && a.autoTimerRunning && !AutoModeHeld()) {
        const uint32_t since = now - a.autoStart;
        if (!w.autoPause) {
            const int64_t wait = int64_t(WaitPerByte()) * a.autoMessageLength;
            if (int64_t(since) >= wait && !IsVoicePlaying() && !IsTextFadeActive()) {
                // The wait runs out as a click would: the message goes, or
                // only its click wait while a page fade is asked for.
                if (m.clickWaitAtEnd && (m.pageFadeRequest || m.waitingForClick)) ReleaseMessage(true);
            }
        } else if (w.autoPauseDuration == 0) {
            if (int64_t(since) >= int64_t(WaitPerByte()) * 5) w.autoPause = 0;
        }
    }

    if (m.timedReveal && m.revealComplete && m.waitingForClick) EndTimedReveal();

    if (w.autoPause && w.autoPauseDuration != 0 && now - w.autoPauseStart >= uint32_t(w.autoPauseDuration))
        w.autoPause = 0;

    for (ButtonLatchSlot& s : t.buttonLatch.slots) {
        if (s.state == 1 && now - s.time > 500) {
            s.state = 0;
            s.time = now;
        }
    }
}

void LatchButtons(const InputActions& in, uint32_t now) {
    ButtonLatch& latch = g_frameTick.buttonLatch;
    constexpr int kSlots = 16;
    for (int k = 0; k < kSlots; ++k)
        if (in.latchPressed & (1u << k)) latch.slots[k] = {1, now};
    for (int k = 0; k < kSlots; ++k)
        if (in.latchReleased & (1u << k)) latch.slots[k].state = 0;
}

}  // namespace hs
