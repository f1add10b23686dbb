/*
 * Turns decoded operands into values or positions and gives the script's failures one way out.
 * Checks pass results through out parameters and return false on failure, having already raised
 * the fault through ScriptFault. The fatal paths that return a StepResult set
 * g_interpreter.faultRaised, which later checks in the same step consult to stay silent.
 */
#include "script/script_operands.h"

#include <cstdio>
#include <string>

#include "host/cp932.h"
#include "host/random.h"
#include "platform/message_box.h"
#include "platform/shell_state.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "state/script_state.h"
#include "state/script_variables.h"

namespace hs {

namespace {

// The script error box with text `textId` (unless already quitting), then
// quit and stop the step.
StepResult StopWithScriptError(int textId) {
    // The box comes before the quit request because it is suppressed once quitRequested is set.
    if (!g_shell.quitRequested) {
        ShowMessageBox(MainWindow(), MB_ICONHAND, GetResourceText(kTextScriptErrorCaption), "%s",
                       GetResourceText(textId));
    }
    RequestScriptQuit();
    g_interpreter.faultRaised = true;
    return StepResult::kStop;
}

}  // namespace

StepResult StepOverInstruction(const DecodedInstruction& ins, ScriptContext&) {
    // An instruction without a descriptor continues instead of yielding.
    return ins.info && ins.info->yields ? StepResult::kYield : StepResult::kContinue;
}

bool IsValidVariableIndex(int32_t index) { return index >= 0 && index < kScriptVariableCount; }

bool ApplyVariableArithmetic(uint8_t subOperation, int16_t& t, int16_t v) {
    switch (subOperation) {
        // Going through uint16_t makes 32767 + 1 wrap to -32768.
        case 2: t = int16_t(uint16_t(t) + uint16_t(v)); return true;
        case 3: t = int16_t(uint16_t(t) - uint16_t(v)); return true;
        case 5:
            // A zero divisor leaves t unchanged yet still counts as handled; -7 % 3 gives -1.
            if (v != 0) t = int16_t(int32_t(t) % int32_t(v));
            return true;
        case 6:
            // The old t plays no part in the result: v = 6 gives 0 to 5.
            if (v != 0) t = int16_t(NextRandom() % int32_t(v));
            return true;
        default:
            return false;
    }
}

bool ReadVariable(int32_t index, int16_t& out) {
    if (!IsValidVariableIndex(index)) {
        ScriptFault("variable index " + std::to_string(index) + " outside 0..2999");
        out = 0;
        return false;
    }
    out = Var(index);
    return true;
}

bool WriteVariable(int32_t index, int16_t value) {
    if (!IsValidVariableIndex(index)) {
        ScriptFault("variable index " + std::to_string(index) + " outside 0..2999");
        return false;
    }
    Var(index) = value;
    return true;
}

bool OperandValue(int16_t operand, bool isVariable, int16_t& out) {
    if (!isVariable) {
        out = operand;
        return true;
    }
    // A marked operand is itself the index, so a negative one faults here.
    return ReadVariable(operand, out);
}

bool PointOperands(const DecodedInstruction& ins, int xi, int yi, int flagsIndex, int32_t& x, int32_t& y) {
    const int32_t flags = ins.value(flagsIndex);
    int16_t vx = 0, vy = 0;
    // x is resolved first, and a fault there leaves y unread; the caller's x and y change only
    // when both succeed.
    if (!OperandValue(int16_t(ins.value(xi)), flags & 1, vx) || !OperandValue(int16_t(ins.value(yi)), flags & 2, vy))
        return false;
    x = vx;
    y = vy;
    return true;
}

bool JumpTo(int64_t offset) {
    // The end itself is refused: in a body of 100 bytes, 99 is accepted and 100 faults.
    if (offset < 0 || offset >= int64_t(g_scriptState.bodySize)) {
        ScriptFault("jump to " + std::to_string(offset) + " outside the script");
        return false;
    }
    g_scriptState.pc = uint32_t(offset);
    return true;
}

void ShowMissingFileMessage(std::string_view name) {
    if (g_shell.quitRequested) return;
    // The view need not end in a zero byte, which %s requires.
    std::string n(name);
    ShowMessageBox(MainWindow(), MB_ICONHAND, GetResourceText(kTextScriptErrorCaption), GetResourceText(kTextFileOpen),
                   n.c_str());
}

// Leaves faultRaised alone, so a ScriptFault after it is still logged.
void ShowMissingFileError(std::string_view name) {
    ShowMissingFileMessage(name);
    RequestScriptQuit();
}

StepResult MissingFileError(const DecodedInstruction& ins, std::string_view name) {
    // A failed LoadScript has already freed the body, and then there is no instruction to go back
    // to.
    if (g_scriptState.hasBody) g_scriptState.pc = ins.offset;
    ShowMissingFileError(name);
    g_interpreter.faultRaised = true;
    return StepResult::kStop;
}

StepResult FailedReturnError() { return StopWithScriptError(kTextUnknownError); }

StepResult OutOfMemoryError() { return StopWithScriptError(kTextOutOfMemory); }

StepResult ScriptFault(std::string_view what) {
    if (g_interpreter.faultRaised) return StepResult::kStop;  // one message per step
    // A handler runs with pc already past its instruction, so unless it moved pc, the offset
    // logged is that of the next one.
    std::fprintf(stderr, "script %s, offset %u: %.*s\n", Cp932ToUtf8(g_scriptState.name).c_str(),
                 unsigned(g_scriptState.pc), int(what.size()), what.data());
    return StopWithScriptError(kTextUnknownError);
}

bool ScriptFaultRaised() { return g_interpreter.faultRaised; }

void RequestScriptQuit() {
    RequestQuit();
}

}  // namespace hs
