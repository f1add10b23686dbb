#include "script/transition_instructions.h"

#include <string>

#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/transition_3d.h"
#include "script/script_file.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "text/message_window.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

StepResult HandleStartTransition(const Ins& ins, Ctx& ctx) {
    TransitionState& t = g_transitionState;
    AdvanceLayerAnimations(0, ctx.now);
    ComposeScene(0);
    t.liveLayers.overlayActive = 1;
    t.active = 1;
    t.step = 0;
    int32_t kind = ins.value(0);
    // A skippable script keeps its transitions while skipping; others cut them.
    if (!g_scriptState.isSkippableScript && IsSkipping(g_messageState)) kind = 0;
    const uint32_t duration = uint32_t(ins.value(1)) & 0xFFFF;
    if (kind != 0 && duration == 0) kind = 0;
    t.holdLimit = uint32_t(ins.value(2)) & 0xFFFF;
    // A kind that nothing draws keeps the old picture until the hold limit;
    // without one it would hold the script for ever (while skipping, too):
    // it is a cut, as kind 0.
    if (t.holdLimit == 0 && kind != kTransitionKind3D && !TransitionKindEndsByStep(kind)) kind = 0;
    StartTransition(kind, duration);
    if (g_scriptVariables.values[kVarKeepWindow] == 0) {
        if (kind == 0)
            HideMessageWindow(1);
        else
            HideMessageWindow();
    }
    for (LayerRecord& l : g_sceneLayers.layers) l.changed = 0;
    if (IsYesNoBox3DInUse()) {
        g_scriptVariables.values[kVarKeepWindow] = 0;
        ResetWindowShownFlags();
    }
    return StepResult::kYield;
}

StepResult HandleLoadRuleImage(const Ins& ins, Ctx&) {
    const std::string name(ins.str(0));
    if (LoadRuleImage(name.c_str())) return StepResult::kContinue;
    return MissingFileError(ins, name + ".msk");
}

StepResult HandleFreeRuleImage(const Ins&, Ctx&) {
    FreeRuleImage();
    return StepResult::kContinue;
}

}  // namespace

void AddTransitionInstructionHandlers(InstructionHandler* table) {
    table[0x4A] = HandleStartTransition;
    table[0x54] = HandleLoadRuleImage;
    table[0x55] = HandleFreeRuleImage;
}

}  // namespace hs
