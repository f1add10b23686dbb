// The choice instructions: the choice menu, the clearing of the backlog and
// the image-map choice's loading, polling and unloading.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddChoiceInstructionHandlers(InstructionHandler* table);

}  // namespace hs
