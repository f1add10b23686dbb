// The script's instructions for what is laid over the screen: the animated
// full-screen effects, the colour flash, the overlay picture and the
// crosshairs.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddEffectInstructionHandlers(InstructionHandler* table);

}  // namespace hs
