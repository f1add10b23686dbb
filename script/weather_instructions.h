// The script's weather, weather clip, fog and fairy instructions.
#pragma once

#include "script/script_operands.h"

namespace hs {

// Puts the handlers of these instructions into the interpreter's table of
// 256 handlers by opcode.
void AddWeatherInstructionHandlers(InstructionHandler* table);

}  // namespace hs
