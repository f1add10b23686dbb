// The script's effect-animation instructions: loading and unloading the
// three animations, starting and stopping the sixteen instances.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddEffectAnimInstructionHandlers(InstructionHandler* table);

}  // namespace hs
