// The script's picture-view instructions: loading the view's picture and
// mask, showing or hiding it, choosing its source rectangle, and its two
// glides (the destination eased, the source linear).
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddPictureViewInstructionHandlers(InstructionHandler* table);

}  // namespace hs
