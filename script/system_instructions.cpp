/*
 * Carries out the script instructions that quit, open the system screens, and save or load. The
 * handlers are entered in a table by opcode. Those for the screens and the autosave only leave a
 * request or a flag behind, while quick save and quick load call the save code directly. Quitting,
 * the screens and quick load yield; the save lock, the autosave request and quick save let the
 * script continue.
 */
#include "script/system_instructions.h"

#include "platform/cursor.h"
#include "platform/window.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "script/input_routing.h"
#include "script/confirm_dialog.h"
#include "state/screen_modes.h"
#include "script/save_rotation.h"
#include "script/save_thumbnail.h"
#include "script/slot_save.h"
#include "state/save_requests.h"
#include "state/script_variables.h"
#include "script/script_file.h"
#include "text/choice_window.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

// Where the pointer glides to, over the question's "yes".
constexpr int32_t kQuitGlideX = 338;
constexpr int32_t kQuitGlideY = 343;
constexpr uint32_t kQuitGlideMs = 250;
constexpr int32_t kBacklogFromNovelPage = 1;
constexpr int32_t kConfigFirstPage = 1;

bool MouseLastUsed() { return g_inputRouting.MouseLastUsed == 1; }

// The quit question: no button chosen after the mouse (the pointer glides
// over "yes"), "no" after a key.
void AskTheQuitQuestion() {
    const bool mouse = MouseLastUsed();
    const int32_t opened = AskConfirmation(ConfirmedAction::kQuit, mouse ? kAnswerNone : kAnswerNo, kQuestionQuit);
    // The pointer moves only if the question opened; after a key it stays where it is.
    if (opened && mouse) StartCursorGlide(kQuitGlideX, kQuitGlideY, kQuitGlideMs);
}

// While a transition runs no quit is requested, but pc still goes back to this instruction, so the
// quit is tried again once the script resumes. The question path leaves pc alone.
StepResult HandleQuit(const Ins& ins, Ctx&) {
    if (Var(kVarAskBeforeQuit) == 0) {
        if (!IsTransitionActive()) RequestQuit();
        // Met again when the quit is refused.
        g_scriptState.pc = ins.offset;
        return StepResult::kYield;
    }
    AskTheQuitQuestion();
    return StepResult::kYield;
}

StepResult HandleAskQuit(const Ins&, Ctx&) {
    AskTheQuitQuestion();
    return StepResult::kYield;
}

// Only ever sets the lock: with the variable non-zero, modeLocked keeps its value and is not
// cleared.
void LockScreenModeUnlessFree() {
    if (Var(kVarNoModeLock) == 0) g_screenModes.modeLocked = 1;
}

StepResult HandleOpenLoadScreen(const Ins&, Ctx&) {
    LockScreenModeUnlessFree();
    // The first argument is 1 to load and 0 to save; the second tells whether the mouse was used
    // last.
    RequestSaveLoadScreen(1, MouseLastUsed() ? 1 : 0);
    return StepResult::kYield;
}

StepResult HandleOpenSaveScreen(const Ins&, Ctx&) {
    LockScreenModeUnlessFree();
    HideMessageWindow();
    StopWindowAnimation();
    g_choiceWindow.fadeRunning = 0;
    RequestSaveLoadScreen(0, MouseLastUsed() ? 1 : 0);
    return StepResult::kYield;
}

StepResult HandleOpenBacklog(const Ins&, Ctx&) {
    RequestBacklogScreen(kBacklogFromNovelPage);
    return StepResult::kYield;
}

StepResult HandleOpenConfig(const Ins&, Ctx&) {
    RequestConfigScreen(kConfigFirstPage, 1);
    return StepResult::kYield;
}

// The operand is stored as it is; any non-zero value makes HandleQuickSave do nothing.
StepResult HandleSetSaveLock(const Ins& ins, Ctx&) {
    g_saveRequests.saveLock = ins.value(0);
    return StepResult::kContinue;
}

StepResult HandleRequestAutosave(const Ins&, Ctx&) {
    if (Var(kVarNoAutosave) == 0) g_saveRequests.autosaveRequested = 1;
    return StepResult::kContinue;
}

StepResult HandleQuickLoad(const Ins&, Ctx&) {
    LoadGame(GetNewestQuickSaveSlot(), 0);
    return StepResult::kYield;
}

// The thumbnail is taken of the screen with the window, then the screen is
// put back as it was and the game saved to the next quick slot.
StepResult HandleQuickSave(const Ins&, Ctx&) {
    // A locked quick save is dropped, not postponed: pc is not moved back.
    if (g_saveRequests.saveLock) return StepResult::kContinue;
    RedrawMessageText(1);
    ComposeScreen(1, 1);
    CaptureSaveThumbnail();
    ComposeScreen(0, 1);
    RedrawMessageText(1);
    SaveGame(GetNextQuickSaveSlot(), 0);
    FreeSaveThumbnail();
    return StepResult::kContinue;
}

}  // namespace

// The highest opcode here is 0xE3 (227), so the table needs at least 228 entries.
void AddSystemInstructionHandlers(InstructionHandler* table) {
    table[0x04] = HandleQuit;
    table[0x8D] = HandleAskQuit;
    table[0x83] = HandleOpenLoadScreen;
    table[0x84] = HandleOpenSaveScreen;
    table[0x8A] = HandleOpenBacklog;
    table[0x8B] = HandleOpenConfig;
    table[0x85] = HandleSetSaveLock;
    table[0x8E] = HandleRequestAutosave;
    table[0xE2] = HandleQuickLoad;
    table[0xE3] = HandleQuickSave;
}

}  // namespace hs
