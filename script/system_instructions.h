// The script's screen and system instructions: quitting and the quit
// question, the system screens it opens (load, save, backlog, configuration),
// the save lock, the autosave request, and the quick save and quick load.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddSystemInstructionHandlers(InstructionHandler* table);

}  // namespace hs
