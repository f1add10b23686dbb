// The instructions through which a script shows text and controls how the
// message window, the input and the novel page behave: the three message
// instructions, the input lock, novel mode and pages, faces, the auto-mode
// pause, the read-flag row, captions, the ticker and keyword unlocks.
#pragma once

#include "script/script_operands.h"

namespace hs {

void AddMessageInstructionHandlers(InstructionHandler* table);

}  // namespace hs
