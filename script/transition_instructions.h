// The script's transition instruction and its rule-image instructions.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddTransitionInstructionHandlers(InstructionHandler* table);

}  // namespace hs
