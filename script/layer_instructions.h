// The script instructions that build and animate the scene: the background
// and picture layers, their animations, overlays, filters and zooms, and the
// move and zoom tweens.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddLayerInstructionHandlers(InstructionHandler* table);

}  // namespace hs
