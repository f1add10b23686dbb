/*
 * Runs the loaded script's bytecode, one step per RunScript call. A step first asks whether
 * something on the screen holds the script, then resolves condition prefixes, decodes an
 * instruction, checks its variable operands and calls its handler from a 256-entry table, until a
 * handler's result or a fault ends it. The program counter, body and load count in g_scriptState
 * are shared with the handlers, which may jump or replace the whole script. A work budget ends
 * steps that loop without yielding.
 */
#include "script/interpreter.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/ime.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "platform/work_meter.h"
#include "platform/window.h"
#include "scene/compositor.h"
#include "scene/frame_overlays.h"
#include "scene/layer_animation.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/choice_menu.h"
#include "state/confirm_dialog.h"
#include "script/choice_instructions.h"
#include "script/effect_instructions.h"
#include "script/effect_anim_instructions.h"
#include "script/frame_tick.h"
#include "script/layer_instructions.h"
#include "script/input_routing.h"
#include "script/message_decide.h"
#include "script/message_instructions.h"
#include "state/backlog_view.h"
#include "state/screen_modes.h"
#include "script/save_rotation.h"
#include "script/script_file.h"
#include "state/wait_flags.h"
#include "script/transition_instructions.h"
#include "script/wait_instructions.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "script/weather_instructions.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "script/system_instructions.h"
#include "script/picture_view_instructions.h"
#include "text/message_window.h"
#include "state/novel_page.h"
#include "state/script_variables.h"

namespace hs {


namespace {

// The interpreter's own texts, kept as UTF-8 here and shown as CP932.
constexpr const char* kUnknownOpcodeText = "[%s]未知のコマンドを検出しました";
// The placeholder here and in the text above takes the script's name, which ShowScriptStop passes
// along. The text below has none and is shown through a plain "%s" format.
constexpr const char* kEndOfScriptText = "[%s]スクリプト終端を検出しました";
constexpr const char* kFillProtectedText = "変更不可能な変数を初期化しようとしています";

// The opcodes that may run while a tween lets the script go on; the first one outside the list
// waits for a later step. Jumps (0x06) and variable writes (0x03) are in it, but going to or
// calling another script (0x07, 0x09) is not. The order does not matter, as the search is linear.
constexpr uint8_t kTweenWhitelist[] = {0x03, 0x05, 0x0B, 0x0C, 0x21, 0x22, 0x33, 0x23, 0x24, 0x25,
                                       0x26, 0x27, 0x28, 0x29, 0x30, 0x08, 0x41, 0xB6, 0x42, 0xFE,
                                       0xB4, 0xB5, 0x31, 0x32, 0xE5, 0x06, 0x01, 0x88, 0x4B, 0x81};
// Stops the build when an entry is dropped or added without the count being changed as well.
static_assert(std::size(kTweenWhitelist) == 30);

const std::string& Cp932(const char* utf8) {
    // Each text is converted once; the few texts above are the only keys.
    static std::map<const char*, std::string> cache;
    // The key is the pointer, not the text, so callers pass the constants themselves. Entries are
    // never erased and map nodes do not move, so a returned reference stays valid.
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, Utf8ToCp932(utf8)).first;
    return it->second;
}

StepResult HandleSetVariable(const DecodedInstruction& ins, ScriptContext&);
StepResult HandleJump(const DecodedInstruction& ins, ScriptContext&);
StepResult HandleGotoScript(const DecodedInstruction& ins, ScriptContext&);
StepResult HandleYield(const DecodedInstruction&, ScriptContext&) { return StepResult::kYield; }
StepResult HandleCallScript(const DecodedInstruction& ins, ScriptContext&);
StepResult HandleReturn(const DecodedInstruction&, ScriptContext&);
StepResult HandleFillVariables(const DecodedInstruction& ins, ScriptContext&);
StepResult HandleNop(const DecodedInstruction&, ScriptContext&) { return StepResult::kContinue; }
StepResult HandleGetSystemState(const DecodedInstruction&, ScriptContext&);
StepResult HandleGetSkipState(const DecodedInstruction& ins, ScriptContext&);
StepResult HandleGetTweenState(const DecodedInstruction&, ScriptContext&);
StepResult HandleGetSaveState(const DecodedInstruction&, ScriptContext&);
StepResult HandleEndOfScript(const DecodedInstruction& ins, ScriptContext&);

// Indexed directly by the opcode byte. Entries of unassigned opcodes stay null, which is harmless
// in RunScript because decoding reports them as kUnassigned before the table is used.
struct HandlerTable {
    std::array<InstructionHandler, 256> handlers{};
    HandlerTable() {
        // Must come first: it gives each known opcode a handler that steps over it, and the
        // assignments below replace those that do something.
        for (const OpcodeInfo* info : AllOpcodes()) handlers[info->opcode] = StepOverInstruction;
        // Every instruction's handler, by the group that owns it.
        handlers[0x03] = HandleSetVariable;
        handlers[0x06] = HandleJump;
        handlers[0x07] = HandleGotoScript;
        handlers[0x08] = HandleYield;
        handlers[0x09] = HandleCallScript;
        handlers[0x0A] = HandleReturn;
        handlers[0x0D] = HandleFillVariables;
        handlers[0x81] = HandleNop;
        handlers[0x86] = HandleGetSystemState;
        handlers[0x87] = HandleGetSkipState;
        handlers[0x88] = HandleGetTweenState;
        handlers[0xAB] = HandleGetSaveState;
        handlers[0xE6] = HandleYield;
        handlers[0xFF] = HandleEndOfScript;
        // The groups write straight into the same array, so a group that sets an opcode already
        // filled replaces the earlier handler.
        AddWaitInstructionHandlers(handlers.data());
        AddChoiceInstructionHandlers(handlers.data());
        AddLayerInstructionHandlers(handlers.data());
        AddTransitionInstructionHandlers(handlers.data());
        AddSoundInstructionHandlers(handlers.data());
        AddMessageInstructionHandlers(handlers.data());
        AddEffectInstructionHandlers(handlers.data());
        AddWeatherInstructionHandlers(handlers.data());
        AddEffectAnimInstructionHandlers(handlers.data());
        AddPictureViewInstructionHandlers(handlers.data());
        AddSystemInstructionHandlers(handlers.data());
    }
};

HandlerTable& Handlers() {
    // Built on first use, so a handler can be set or read during static initialisation without
    // depending on the order of source files.
    static HandlerTable table;
    return table;
}

// The unassigned-opcode and end-of-script paths: a plain message box that is
// shown even while quitting, then a quit unless a transition runs.
void ShowScriptStop(const char* textUtf8) {
    ShowMessageBox(nullptr, MB_OK, GetResourceText(kTextScriptErrorCaption), Cp932(textUtf8).c_str(),
                   g_scriptState.name);
    if (!IsTransitionActive()) RequestScriptQuit();
}

// Evaluates the condition prefix at `pos`; on success `pos` is where the run
// goes on. Raises a fault (when `raise`) on a broken prefix.
bool EvaluatePrefix(uint32_t& pos, bool raise) {
    // `pos` is written only at the very end, so a failed prefix leaves the caller's position where
    // it was. With `raise` false the same checks run silently for the look-ahead.
    const ScriptState& s = g_scriptState;
    DecodedInstruction ins;
    DecodeStatus status = DecodeInstruction(s.body.data(), s.bodySize, pos, ins);
    if (status != DecodeStatus::kOk) {
        if (raise) ScriptFault("condition runs past the end of the script");
        return false;
    }
    // The low four bits choose the comparison and 0x10 makes the right side a variable. Flags 0x13
    // with 10 and 20 test Var(10) == Var(20); flags 0x01 with 10 and 5 test Var(10) >= 5.
    uint8_t flags = uint8_t(ins.value(0));
    int32_t left = ins.value(1);
    int32_t right = ins.value(2);
    int32_t skip = ins.value(3);
    if (!IsValidVariableIndex(left) || ((flags & 0x10) && !IsValidVariableIndex(right))) {
        if (raise) ScriptFault("condition names a variable outside 0..2999");
        return false;
    }
    int16_t a = Var(left);
    // Both sides are compared as signed 16-bit values, so a literal of 65535 would count as -1.
    int16_t b = (flags & 0x10) ? Var(right) : int16_t(right);
    bool result = false;
    switch (flags & 0x0F) {
        case 1: result = a >= b; break;
        case 2: result = a <= b; break;
        case 3: result = a == b; break;
        case 4: result = a != b; break;
        case 5: result = a > b; break;
        case 6: result = a < b; break;
        default: result = false; break;  // codes scripts never use skip
    }
    // The skip is counted from the end of the prefix. If that is 120 and the skip is 30, a true
    // condition goes on at 120 and a false one at 150; a negative skip leads backwards. The sum is
    // made in 64 bits so that it cannot overflow before the range test, which also refuses the
    // position just behind the last byte.
    int64_t next = int64_t(ins.end());
    if (!result) next += skip;
    if (next < 0 || next >= int64_t(s.bodySize)) {
        if (raise) ScriptFault("condition skips outside the script");
        return false;
    }
    pos = uint32_t(next);
    return true;
}

// Checks the variable operands that every instruction names outright.
bool CheckVariableOperands(const DecodedInstruction& ins) {
    // FillVariables tests its own first index (a negative one has its message).
    if (ins.opcode == 0x0D) return true;
    // Handlers use such operands as indexes without testing them again, so this has to pass before
    // the call. Indexes that arise only while a handler runs are tested there.
    for (int i = 0; i < ins.operandCount; ++i) {
        if (ins.operands[i].kind == OperandKind::kVar && !IsValidVariableIndex(ins.value(i))) return false;
    }
    // In a choice entry other fields decide whether a number is an index, so each is tested only
    // when its flag or action type says so. A plain value may lie outside the variable range.
    for (const ChoiceEntryOperands& e : ins.choices) {
        if (e.conditionIsVariable && !IsValidVariableIndex(e.condition)) return false;
        if (e.actionType == kChoiceActionVariable) {
            if (!IsValidVariableIndex(e.target)) return false;
            if (e.valueIsVariable && !IsValidVariableIndex(e.value)) return false;
        }
    }
    return true;
}

StepResult HandleSetVariable(const DecodedInstruction& ins, ScriptContext&) {
    uint8_t subOperation = uint8_t(ins.value(0));
    int32_t target = ins.value(1);
    bool valueIsVariable = ins.value(2) != 0;
    int16_t operand = int16_t(ins.value(3));
    int16_t v = 0;
    // The value is resolved before anything is written, so a bad operand stops the script with the
    // variables unchanged.
    if (!OperandValue(operand, valueIsVariable, v)) return StepResult::kStop;

    // Taken before the write because any sub-operation, including the clearing of many variables,
    // may touch these three. Comparing afterwards catches each way without testing the target.
    const int16_t before930 = Var(kVarMessageRedraw);
    const int16_t before978 = Var(kVarWindowSkin);
    const int16_t before991 = Var(kVarFrameOverlay);
    int16_t& t = Var(target);
    switch (subOperation) {
        // Starts the game's variables afresh. Only the first kGameVariableCount are cleared, and
        // the skipping, the play time and the window look are reset with them.
        case 0:
            std::fill(g_scriptVariables.values, g_scriptVariables.values + kGameVariableCount, int16_t(0));
            StopSkipping();
            g_frameTick.PlayTimeGame = 0;
            LoadMessageWindowSkin(g_settings.values[kSimpleWindow]);
            SetWindowStyle(0);
            break;
        case 1:
            t = v;
            if (target == kVarWindowSkin) {
                // Only the value 10 selects a skin of its own; with any other the player's setting
                // decides. Writing 3 loads the skin from the setting and sets window style 3.
                LoadMessageWindowSkin(v == 10 ? 10 : g_settings.values[kSimpleWindow]);
                SetWindowStyle(Var(kVarWindowSkin));
                HideMessageWindow();
            }
            break;
        // Reads through one more level. With the plain operand 100 the target gets Var(100); with
        // 100 as a variable holding 250 it gets Var(250). An index outside the range stops the
        // script before the target changes.
        case 4: {
            // x is the operand, or the variable it names: here that is v.
            int16_t x = 0;
            if (!ReadVariable(v, x)) return StepResult::kStop;
            t = x;
            break;
        }
        default:
            ApplyVariableArithmetic(subOperation, t, v);
            break;
    }
    if (Var(kVarMessageRedraw) != before930 || Var(kVarWindowSkin) != before978) {
        RequestMessageRebuild();
        MarkFaceForRedraw();
    }
    // The overlay is set only on a real change, so writing the same value again does not set it
    // anew.
    if (Var(kVarFrameOverlay) != before991) SetFrameOverlay(Var(kVarFrameOverlay));
    return StepResult::kContinue;
}

StepResult HandleJump(const DecodedInstruction& ins, ScriptContext&) {
    // RunScript has already moved pc behind this instruction, so the position JumpTo sets is the
    // one that stands. On failure kStop puts pc back on the jump.
    if (!JumpTo(ins.value(0))) return StepResult::kStop;
    return StepResult::kContinue;
}

StepResult HandleGotoScript(const DecodedInstruction& ins, ScriptContext&) {
    // The name lives in the body that the load frees.
    std::string name(ins.str(0));
    if (!LoadScript(name)) return MissingFileError(ins, name);
    return StepResult::kContinue;
}

StepResult HandleCallScript(const DecodedInstruction& ins, ScriptContext&) {
    // Copied for the same reason as in HandleGotoScript: the operand points into a body that the
    // call may replace, and the error path still needs the name.
    std::string name(ins.str(0));
    if (!CallScript(name)) return MissingFileError(ins, name);
    return StepResult::kContinue;
}

StepResult HandleReturn(const DecodedInstruction&, ScriptContext&) {
    if (!ReturnFromScript()) return FailedReturnError();
    return StepResult::kContinue;
}

StepResult HandleFillVariables(const DecodedInstruction& ins, ScriptContext&) {
    int32_t first = ins.value(0);
    int32_t count = ins.value(1);
    int16_t value = int16_t(ins.value(2));
    // An empty fill is no error, and returning here also keeps the range test below free of counts
    // under 1.
    if (count <= 0) return StepResult::kContinue;
    // Past the last variable is a broken script, refused before anything is
    // written; a negative first index stops at once with its own message.
    if (first >= 0 && first + count - 1 >= kScriptVariableCount)
        return ScriptFault("fill runs past variable 2999");
    for (int32_t i = 0; i < count; ++i) {
        // Can only be true on the first pass, since `first` alone decides it. Nothing has been
        // written by then, and after the message the script goes on with the next instruction.
        if (first + i < 0) {
            ShowMessageBox(nullptr, MB_OK, GetResourceText(kTextScriptErrorCaption), "%s",
                           Cp932(kFillProtectedText).c_str());
            break;
        }
        Var(first + i) = value;
    }
    return StepResult::kContinue;
}

StepResult HandleGetSystemState(const DecodedInstruction&, ScriptContext&) {
    Var(kVarSysVoice) = int16_t(g_settings.SysVoice);
    // SkipKeyHeld comes from the key router, so a held key counts here even where skip mode has
    // not started.
    Var(kVarSkipping) = (g_inputRouting.SkipKeyHeld || g_messageState.skipMode) ? 1 : 0;
    Var(kVarSystemVoicePlaying) = (g_soundManager && g_soundManager->IsSlotPlaying(kSystemVoiceSlot)) ? 1 : 0;
    Var(kVarFromPatchArchive) = int16_t(g_scriptState.fromPatchArchive);
    return StepResult::kContinue;
}

StepResult HandleGetSkipState(const DecodedInstruction& ins, ScriptContext&) {
    // Differs from the state above: this counts readSkip but not the key being held, and the
    // script names the variable that receives it.
    Var(ins.value(0)) = (g_messageState.skipMode || g_messageState.readSkip) ? 1 : 0;
    return StepResult::kContinue;
}

StepResult HandleGetTweenState(const DecodedInstruction&, ScriptContext&) {
    Var(kVarMoveTweenRunning) = g_sceneTweens.move.active ? 1 : 0;
    Var(kVarZoomTweenRunning) = g_sceneTweens.zoom.active ? 1 : 0;
    return StepResult::kContinue;
}

StepResult HandleGetSaveState(const DecodedInstruction&, ScriptContext&) {
    Var(kVarAnySave) = g_saveFacts.anySaveExists ? 1 : 0;
    Var(kVarQuickSave) = g_saveFacts.quickSaveExists ? 1 : 0;
    return StepResult::kContinue;
}

StepResult HandleEndOfScript(const DecodedInstruction& ins, ScriptContext&) {
    // Puts pc back on this instruction, so that a later step meets the end again instead of
    // reading the bytes behind it. That matters while a transition runs, when no quit is
    // requested.
    g_scriptState.pc = ins.offset;
    ShowScriptStop(kEndOfScriptText);
    return StepResult::kYield;
}

// The opcode the run reaches from pc through any condition prefixes, without
// moving pc; false when that cannot be told (the real run then reports it).
bool PeekOpcodeAfterPrefixes(uint8_t& opcode) {
    const ScriptState& s = g_scriptState;
    uint32_t pos = s.pc;
    // A false condition can skip backwards onto an earlier prefix, so the walk could circle for
    // ever. No more prefixes are followed than the body has bytes.
    for (uint32_t guard = 0; guard < s.bodySize; ++guard) {
        if (pos >= s.bodySize) return false;
        if (s.body[pos] != kConditionPrefix) {
            opcode = s.body[pos];
            return true;
        }
        if (!EvaluatePrefix(pos, false)) return false;
    }
    return false;
}

}  // namespace

void SetInstructionHandler(uint8_t opcode, InstructionHandler handler) {
    // Unassigned opcodes and the condition prefix are ignored: RunScript deals with both before it
    // looks in the table. A null handler puts stepping over back.
    if (!FindOpcode(opcode) || opcode == kConditionPrefix) return;
    Handlers().handlers[opcode] = handler ? handler : StepOverInstruction;
}

InstructionHandler GetInstructionHandler(uint8_t opcode) { return Handlers().handlers[opcode]; }

bool IsInTweenWhitelist(uint8_t opcode) {
    return std::find(std::begin(kTweenWhitelist), std::end(kTweenWhitelist), opcode) != std::end(kTweenWhitelist);
}

namespace {

// Step 5 and on: what holds the script before any instruction runs.
bool ScriptIsHeld() {
    // Gathers the waits that other code sets and ends; the decide key, for one, clears autoPause
    // and the sound effect waits. Anything new that must stop the script belongs here, otherwise
    // instructions run on behind it.
    const MessageState& m = g_messageState;
    if (IsWaitingForSoundEffect() || IsLayerAnimationWaiting() || ScreenEffectRepeating() ||
        IsFullScreenMovie(g_movie.playMode) || PictureViewMoving() || ConfigOrSaveLoadOpen() ||
        g_confirmDialog.open || g_waitFlags.autoPause || g_waitFlags.clickWait ||
        IsChoiceMenuOpen() || IsTransitionActive() || m.pageFadeRequest || m.pageFadeRunning ||
        m.waitingForClick)
        return true;
    if (ShortcutMenuOpen() || g_compositor.ScreenReturning || BacklogNovelOpen() ||
        KeywordScreenOpen())
        return true;
    if (TweenHoldsScript()) return true;
    // An animating window holds the script only during a mode switch of the novel page; otherwise
    // the script runs on beside it.
    return (g_novelPage.modeSwitchAnimation && IsWindowAnimating());
}

}  // namespace

// Returns 1 when the script is held, waits or yields, and also after an unknown opcode. Returns 0
// when there is no body, on a fault or stop, and when a handler ends the step.
int RunScript(uint32_t now, int32_t forceSkip) {
    ScriptState& s = g_scriptState;
    // Cleared for each step, so that the test after a handler sees only faults raised in this one.
    g_interpreter.faultRaised = false;
    if (!s.hasBody) return 0;
    if (ImeFieldActive()) return 1;
    // These two come before the hold test, so they run in a held step as well.
    EndSkippedMessage();
    UpdateLipMovement();
    if (ScriptIsHeld()) return 1;

    ScriptContext ctx;
    ctx.now = now;
    ctx.forceSkip = forceSkip;
    // What the step has done so far: the instructions, and what they loaded,
    // drew, played and showed (a loop over loads must end long before a
    // million instructions would).
    const uint64_t workAtStart = WorkDone();
    uint64_t instructionWork = 0;
    const auto overBudget = [&] { return instructionWork + (WorkDone() - workAtStart) >= kStepWorkBudget; };
    DecodedInstruction ins;
    for (;;) {
        if (overBudget()) {
            ScriptFault("the step ran over its work budget without a yield; the script loops");
            return 0;
        }
        instructionWork += kInstructionWork;
        // While a tween lets the script run, only the listed instructions do;
        // the test looks through condition prefixes at what would run.
        if (TweenLetsScriptRun()) {
            uint8_t next = 0;
            // When the next opcode cannot be told, the real run below goes ahead and reports the
            // fault. Otherwise pc has not moved, so the next step asks again at the same place.
            if (PeekOpcodeAfterPrefixes(next) && !IsInTweenWhitelist(next)) {
                if (Var(kVarKeepWindow) == 0) HideMessageWindow();
                return 1;
            }
        }
        // Prefixes may stand in a row, and a false one may land on another, so this repeats until
        // an ordinary opcode is reached.
        while (s.pc < s.bodySize && s.body[s.pc] == kConditionPrefix) {
            // A false condition may skip onto itself: prefixes count too.
            instructionWork += kInstructionWork;
            if (overBudget()) {
                ScriptFault("the step ran over its work budget without a yield; the script loops");
                return 0;
            }
            uint32_t pos = s.pc;
            if (!EvaluatePrefix(pos, true)) return 0;
            // Stored only after success, so a broken prefix leaves pc on itself.
            s.pc = pos;
        }
        DecodeStatus status = DecodeInstruction(s.body.data(), s.bodySize, s.pc, ins);
        if (status == DecodeStatus::kPastEnd) {
            ScriptFault("the script runs past its end");
            return 0;
        }
        if (status == DecodeStatus::kUnassigned) {
            ShowScriptStop(kUnknownOpcodeText);
            // pc stays on the unknown byte, and the opcode is noted here because this path never
            // reaches the usual place below.
            g_interpreter.lastOpcode = ins.opcode;
            return 1;
        }
        if (status == DecodeStatus::kTruncated) {
            ScriptFault("instruction runs past the end of the script");
            return 0;
        }
        if (!CheckVariableOperands(ins)) {
            ScriptFault("instruction names a variable outside 0..2999");
            return 0;
        }
        // Tells afterwards whether the handler loaded another script. The old offset means nothing
        // in a new body, so pc is put back only when the count is unchanged.
        const uint32_t loadBefore = s.loadCount;
        // Moved before the call, so that a handler that sets pc itself has the last word.
        s.pc = ins.end();
        StepResult result = Handlers().handlers[ins.opcode](ins, ctx);
        // A handler may raise a fault and still return another result, so both are tested.
        if (g_interpreter.faultRaised || result == StepResult::kStop) {
            // Every error stop leaves the instruction unfinished, so that a
            // step run again does not go on behind it.
            if (s.hasBody && s.loadCount == loadBefore) s.pc = ins.offset;
            return 0;
        }
        // On a hold or an ended step pc is already past the instruction, unless its handler set it
        // otherwise. Both return before lastOpcode is written, so it keeps the earlier value.
        if (result == StepResult::kHold) return 1;
        if (result == StepResult::kEndStep) return 0;
        // Opcode 0x27 leaves the earlier value in place. A yielding instruction is noted, because
        // the yield is tested only afterwards.
        if (ins.opcode != 0x27) g_interpreter.lastOpcode = ins.opcode;
        if (result == StepResult::kYield) return 1;
        // A handler may have left the script without a body, and going round again would read from
        // it.
        if (!s.hasBody) return 0;
    }
}

}  // namespace hs
