/*
 * Runs a script's timed wait through the shared wait flags: one instruction arms the timer,
 * another holds on it, a third stores whether it ran out.
 */
#include "script/wait_instructions.h"

#include "host/clock.h"
#include "state/wait_flags.h"
#include "state/message_state.h"
#include "text/message_window.h"

namespace hs {

namespace {
void HideWindowUnlessKept() {
    if (g_scriptVariables.values[kVarKeepWindow] == 0) HideMessageWindow();
}
bool Skipping() { return g_messageState.skipMode || g_messageState.readSkip; }

// A nonzero operand lets skipping cut the wait short: the timer is disarmed and the script goes on
// at once, with timerExpired left as it was.
StepResult HandleWaitTimer(const DecodedInstruction& ins, ScriptContext&) {
    WaitFlags& w = g_waitFlags;
    if (ins.value(0) != 0 && Skipping()) {
        w.timerArmed = 0;
        HideWindowUnlessKept();
        return StepResult::kContinue;
    }
    // With no timer armed or expired, the instruction only yields.
    if (w.timerArmed || w.timerExpired) {
        w.clickWait = 1;
        HideWindowUnlessKept();
    }
    return StepResult::kYield;
}

StepResult HandleSetTimer(const DecodedInstruction& ins, ScriptContext&) {
    WaitFlags& w = g_waitFlags;
    w.timerArmed = 1;
    w.timerExpired = 0;
    // The clock as read now, not the frame's start: the wait counts from here.
    w.timerStart = NowMs();
    // The operand counts tenths of a second: 15 puts the end 1500 ms after the start.
    w.timerEnd = w.timerStart + uint32_t(ins.value(0)) * 100u;
    return StepResult::kContinue;
}

StepResult HandleGetTimerResult(const DecodedInstruction& ins, ScriptContext&) {
    return WriteVariable(ins.value(0), g_waitFlags.timerExpired ? 1 : 0) ? StepResult::kContinue : StepResult::kStop;
}

}  // namespace

void AddWaitInstructionHandlers(InstructionHandler* table) {
    table[0x05] = HandleWaitTimer;
    table[0x0B] = HandleSetTimer;
    table[0x0C] = HandleGetTimerResult;
}

}  // namespace hs
