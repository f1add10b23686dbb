// What every instruction handler shares below the interpreter that runs it:
// how a handler ends, the checked access to the script variables and the
// running script's position, and the error paths every instruction shares.
// It knows no handler, so that each group of instructions can lean on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/opcodes.h"
#include "state/script_variables.h"

namespace hs {

// How a handler ends.
enum class StepResult {
    kContinue,  // the next instruction runs in this frame
    kYield,     // the opcode is recorded and the step returns 1
    kHold,      // the step returns 1 without recording the opcode
    kStop,      // a fatal script error: the step returns 0
    kEndStep,   // pc past the instruction, the step returns 0; the script goes on next frame
};

struct ScriptContext {
    uint32_t now = 0;      // the millisecond clock of this frame
    int32_t forceSkip = 0; // the skip key is held
};

// A handler runs one decoded instruction. Before it runs, pc already points
// past the instruction; a handler that must stay on it (to run it again, or
// on an error path) sets g_scriptState.pc = ins.offset, a jump sets it to the
// target, and a script change loads a new body.
using InstructionHandler = StepResult (*)(const DecodedInstruction& ins, ScriptContext& ctx);

// The handler every instruction starts with: continues, or yields when the
// opcode's descriptor says it yields.
StepResult StepOverInstruction(const DecodedInstruction& ins, ScriptContext& ctx);

// --- Checked access for handlers -------------------------------------------
// A failed check shows the script error, asks the program to quit and marks
// the step fatal: RunScript returns 0 whatever the handler returns, and the
// program counter stays on the instruction.

bool IsValidVariableIndex(int32_t index);
// The arithmetic sub-operations of a variable operation, in 16 bits that
// wrap: 2 adds, 3 subtracts, 5 takes the remainder (C's, not by 0), 6 a
// random number 0..32767 modulo the value (not by 0). False for the others.
bool ApplyVariableArithmetic(uint8_t subOperation, int16_t& target, int16_t value);
bool ReadVariable(int32_t index, int16_t& out);
bool WriteVariable(int32_t index, int16_t value);
// An operand that a variable flag may mark: the variable's value when marked,
// else the operand itself.
bool OperandValue(int16_t operand, bool isVariable, int16_t& out);
// x and y operands at indexes xi and yi, each from a variable when its bit
// (1 for x, 2 for y) of the flags operand at `flagsIndex` is set.
bool PointOperands(const DecodedInstruction& ins, int xi, int yi, int flagsIndex, int32_t& x, int32_t& y);
// Moves pc to a byte offset of the body; the offset must lie inside it.
bool JumpTo(int64_t offset);

// --- Error paths ------------------------------------------------------------
// Text 15 with the name under the script error caption (stop icon), unless
// quitting; the script goes on (a sound or movie that cannot be played).
void ShowMissingFileMessage(std::string_view name);
// Text 15 with the name under the script error caption (stop icon), unless
// quitting; then RequestQuit. For any caller whose script or file is missing.
void ShowMissingFileError(std::string_view name);
// A script or file named by the script cannot be opened: text 15 with the
// name, unless quitting; then RequestQuit. pc stays on the instruction.
StepResult MissingFileError(const DecodedInstruction& ins, std::string_view name);
// Instruction 0x0A failed: text 13, unless quitting; then RequestQuit.
StepResult FailedReturnError();
// An allocation failed: text 14, unless quitting; then RequestQuit.
StepResult OutOfMemoryError();
// The script is broken (operands past its end, a jump outside it, a variable
// index outside 0..2999): text 13 under the script error caption, unless
// quitting; then RequestQuit. `what` goes to standard error for the author.
StepResult ScriptFault(std::string_view what);
// True once a fatal error was raised in the running step.
bool ScriptFaultRaised();

// Asks the program to quit (RequestQuit of the main window).
void RequestScriptQuit();

}  // namespace hs
