#include "script/choice_instructions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/cp932.h"
#include "platform/archive.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/string_table.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "state/input_routing.h"
#include "text/choice_window.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_window.h"
#include "state/novel_page.h"
#include "state/script_variables.h"

namespace hs {

namespace {

constexpr const char* kNovelModeChoiceText =
    "ノベルモードでは選択肢は使用しないでください\n暫定的に処理を継続します";
constexpr int32_t kGlideX = 400;
constexpr int32_t kGlideBelowListTop = 132;
constexpr uint32_t kGlideMs = 350;

bool FillEntry(ChoiceEntry& e, const ChoiceEntryOperands& op) {
    e = ChoiceEntry{};
    e.id = op.id;
    CopyCp932Field(e.text, sizeof e.text, op.text);
    int16_t condition = op.condition;
    if (op.conditionIsVariable && !ReadVariable(op.condition, condition)) return false;
    e.enabled = condition != 0 ? 1 : 0;
    e.actionType = op.actionType;
    switch (op.actionType) {
        case kChoiceActionVariable: {
            e.subOperation = op.subOperation;
            e.variable = op.target;
            // A flagged value is read now: the entry keeps the number.
            int16_t value = op.value;
            if (!OperandValue(op.value, op.valueIsVariable != 0, value)) return false;
            e.value = value;
            break;
        }
        case kChoiceActionJump: e.jumpOffset = op.jumpOffset; break;
        case kChoiceActionScript: CopyCp932Field(e.scriptName, sizeof e.scriptName, op.scriptName); break;
        default: break;
    }
    return true;
}

StepResult HandleShowChoices(const DecodedInstruction& ins, ScriptContext&) {
    // The menu has room for four entries; a longer list is a broken script.
    if (ins.value(0) > kChoiceEntryCount) return ScriptFault("a choice menu holds at most 4 entries");
    ChoiceMenuState& menu = g_choiceMenu;
    const MessageState& m = g_messageState;
    menu.open = 1;
    menu.count = std::max(ins.value(0), 0);
    menu.enabledCount = 0;
    for (size_t i = 0; i < ins.choices.size() && i < size_t(kChoiceEntryCount); ++i) {
        if (!FillEntry(menu.entries[i], ins.choices[i])) return StepResult::kStop;
        if (menu.entries[i].enabled) ++menu.enabledCount;
    }
    menu.redrawEntries = 1;
    menu.redrawWindow = 1;
    if (IsNovelMode()) {
        ShowMessageBox(nullptr, MB_OK, GetResourceText(kTextScriptErrorCaption), "%s",
                       Utf8ToCp932(kNovelModeChoiceText).c_str());
        g_novelPage.ClearCounters();
    }
    if (menu.enabledCount == 0) {
        menu.open = 0;
        return StepResult::kContinue;
    }
    if (g_settings.values[kSelAuto]) g_frameTick.autoMode.autoOn = 0;
    HoldSkipForChoice(!g_settings.values[kSelSkip] && IsSkipping(m));
    StopWindowAnimation();
    // The glide puts the pointer on the first entry and the hover lights it.
    // While the keys are in use neither runs: the title's offer, met from the
    // keys (a return to the title answered by Return), comes with its first
    // entry lit here, so that it takes the decide key at once as it does
    // when met from the mouse. A choice in the story keeps nothing lit until
    // an arrow moves onto it.
    StartCursorGlide(kGlideX, GetChoiceListOffset() + kGlideBelowListTop, kGlideMs);
    if (!g_inputRouting.MouseLastUsed && TitleMode()) HighlightFirstChoiceEntry();
    StartChoiceFadeIn();
    return StepResult::kYield;
}

StepResult HandleClearBacklog(const DecodedInstruction&, ScriptContext&) {
    StopSkipping();
    g_backlog.Reset();
    g_frameTick.autoMode = AutoMode{};
    return StepResult::kContinue;
}

StepResult HandleLoadImageMapChoice(const DecodedInstruction& ins, ScriptContext&) {
    const std::string file = std::string(ins.str(0)) + ".tbl";
    if (!LoadImageMap(file.c_str(), FindPictureArchive(file.c_str()))) return MissingFileError(ins, file);
    return StepResult::kContinue;
}

StepResult HandleGetImageMapResult(const DecodedInstruction& ins, ScriptContext&) {
    if (!WriteVariable(ins.value(0), g_imageMap.decidedId) ||
        !WriteVariable(ins.value(1), g_imageMap.hoveredId))
        return StepResult::kStop;
    return StepResult::kYield;
}

StepResult HandleUnloadImageMapChoice(const DecodedInstruction&, ScriptContext&) {
    UnloadImageMap();
    return StepResult::kContinue;
}

}  // namespace

void AddChoiceInstructionHandlers(InstructionHandler* table) {
    table[0x02] = HandleShowChoices;
    table[0x89] = HandleClearBacklog;
    table[0x50] = HandleLoadImageMapChoice;
    table[0x51] = HandleGetImageMapResult;
    table[0x52] = HandleUnloadImageMapChoice;
}

}  // namespace hs
