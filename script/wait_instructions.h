// The timed-wait instructions: arm the timer, wait on it, read how it ended.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddWaitInstructionHandlers(InstructionHandler* table);

}  // namespace hs
