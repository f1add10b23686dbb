/*
 * Carries out opcodes 0xB2 to 0xB5, which load, unload, play and stop effect animations. A slot
 * holds a loaded animation and an instance plays one, so playing names both while stopping needs
 * only the instance. Indexes are checked before they reach the scene code, and a bad one stops the
 * script with a fault. Skipping shortens or drops the playing and the stopping.
 */
#include "script/effect_anim_instructions.h"

#include <string>

#include "scene/effect_anim.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

// A hold of the last frame at once, for an animation started while skipping.
constexpr int32_t kSkipModeHold = 2;

// Resource slots and instances outside their tables are a broken script.
bool SlotInRange(int32_t slot) {
    if (slot >= 0 && slot < kEffectAnimResourceCount) return true;
    ScriptFault("effect animation slot " + std::to_string(slot) + " out of range");
    return false;
}

bool InstanceInRange(int32_t instance) {
    if (instance >= 0 && instance < kEffectAnimInstanceCount) return true;
    ScriptFault("effect animation instance " + std::to_string(instance) + " out of range");
    return false;
}

StepResult HandleLoad(const Ins& ins, Ctx&) {
    const int32_t slot = ins.value(0);
    if (!SlotInRange(slot)) return StepResult::kStop;
    // Without a player the load is passed over and the script goes on, with no error even for a
    // missing file.
    if (!g_effectAnimPlayer) return StepResult::kContinue;
    const std::string name(ins.str(2));
    RequestMessageRebuild();
    if (LoadEffectAnim(slot, name.c_str())) return StepResult::kContinue;
    // The slot is emptied before the error is reported, so a failed load leaves nothing in it.
    UnloadEffectAnim(slot);
    return MissingFileError(ins, name);
}

StepResult HandleUnload(const Ins& ins, Ctx&) {
    if (!SlotInRange(ins.value(0))) return StepResult::kStop;
    UnloadEffectAnim(ins.value(0));
    return StepResult::kContinue;
}

StepResult HandlePlay(const Ins& ins, Ctx& ctx) {
    const int32_t slot = ins.value(0), instance = ins.value(1), skipMode = ins.value(5);
    if (!SlotInRange(slot) || !InstanceInRange(instance)) return StepResult::kStop;
    // While skipping, mode 0 plays nothing and mode 2 shows the last frame at once.
    if (IsSkipping(g_messageState) && skipMode == 0) return StepResult::kContinue;
    // Skipping with mode 2 gives hold 1. Skipping with another nonzero mode gives 0, the same as
    // when not skipping.
    const int32_t hold = IsSkipping(g_messageState) && skipMode == kSkipModeHold ? 1 : 0;
    PlayEffectAnim(instance, slot, ins.value(2), ins.value(3), uint32_t(ins.value(4)), hold, ctx.now);
    return StepResult::kContinue;
}

StepResult HandleStop(const Ins& ins, Ctx& ctx) {
    const int32_t instance = ins.value(0);
    if (!InstanceInRange(instance)) return StepResult::kStop;
    // While skipping, the instance ends without the operands being used; otherwise operand 2 is
    // passed before operand 1, together with the current time.
    if (IsSkipping(g_messageState))
        EndEffectAnim(instance);
    else
        StopEffectAnim(instance, uint32_t(ins.value(2)), ins.value(1), ctx.now);
    return StepResult::kContinue;
}

}  // namespace

void AddEffectAnimInstructionHandlers(InstructionHandler* table) {
    table[0xB2] = HandleLoad;
    table[0xB3] = HandleUnload;
    table[0xB4] = HandlePlay;
    table[0xB5] = HandleStop;
}

}  // namespace hs
