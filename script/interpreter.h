// The interpreter step: runs script instructions once a frame until one of
// them yields, through the table of every instruction's handler.
#pragma once

#include <cstdint>

#include "script/opcodes.h"
#include "script/script_operands.h"
#include "state/script_variables.h"

namespace hs {

// Instructions whose owners have not installed a handler step over their
// operands. Each group of instructions installs its handlers once, before the
// first RunScript.
void SetInstructionHandler(uint8_t opcode, InstructionHandler handler);
InstructionHandler GetInstructionHandler(uint8_t opcode);
// The opcodes that may run while a layer tween lets the script run.
bool IsInTweenWhitelist(uint8_t opcode);

// The interpreter step, once a frame. 0 when no script body is held or after
// a fatal script error, else 1.
int RunScript(uint32_t now, int32_t forceSkip);

// The most work one step does without a yield before the script is taken to
// be caught in a loop (a script error). Every instruction and condition counts
// kInstructionWork, and what it looks up, reads, decodes, allocates, draws,
// plays or shows counts as the work meter has it: about a million plain
// instructions, or some 128 MB of pictures, masks and scripts read and made
// (a scene's whole set-up takes a few tens), so that a loop over loads ends
// within a frame or two of work.
inline constexpr uint64_t kStepWorkBudget = uint64_t(128) << 20;
inline constexpr uint64_t kInstructionWork = 128;

}  // namespace hs
