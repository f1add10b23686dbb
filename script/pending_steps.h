// Steps of the game whose owners are not built yet. Each stands where the
// owner will be called and does what the game does without it: nothing, or
// "nothing of it runs". When an owner lands, its entries go from here and the
// callers call the owner directly; wiring_test fails while a function of the
// same name is defined anywhere else in the engine.
#pragma once

#include "host/bytes.h"
#include "platform/surface_slots.h"
#include "platform/input.h"
#include "platform/window.h"

#include <cstdint>

namespace hs::pending {

// ---- Message window, novel page, choices, captions, ticker ----
// The window buttons are drawn again after the display device came back.
inline void MarkTextLayersForRedraw() {}
inline bool IsWindowForcedOn() { return false; }


// ---- System screens, the system menu and the confirmation dialog ----
inline void DrawConfigScreen(int32_t) {}
inline void DrawSystemMenu(int32_t) {}
inline void DrawConfirmDialog(int32_t) {}

// --- The interpreter step -----------------------------------------------------
// The busy gates of the owners still to come, in their order.
inline bool ConfirmDialogOpen() { return false; }
// The confirmation dialog's selected button: 0 yes, 1 no, -1 none.
inline int32_t ConfirmDialogSelection() { return -1; }

// --- What the variables and state instructions touch --------------------------
// The quit question stands open (the confirmation dialog's own flag).
inline void SetQuitQuestionPending() {}

inline bool DialogOrSystemMenuOpen() { return false; }
// A confirmed action waits to be carried out by the next tick.
inline bool ConfirmedActionPending() { return false; }

// --- The frame tick -----------------------------------------------------------
// Until the confirmation dialog exists every question is answered yes at
// once, as with the Dialog setting off: a close request ends the game, and a
// load asked for is carried out by the next tick (slot 200 + n: autosave n).
struct QuestionStandIn {
    int32_t loadPending = 0;
    int32_t loadSlot = 0;
};
inline QuestionStandIn g_questionStandIn;
inline bool ConfirmDialogAnswered() { return true; }
inline void SetLoadPending(int32_t slot) { g_questionStandIn = QuestionStandIn{1, slot}; }
inline void ClearLoadPending() { g_questionStandIn = QuestionStandIn{}; }
inline void RunConfirmedAction() { AnswerCloseRequestAtOnce(); }

// --- Game start-up and shutdown, in their order ---------------------------------
inline void ClearSystemMenuState() {}
inline void ClearSystemFileRecords() {}
inline void FreeSaveBlock() {}
inline void FreeScreenBuffers() {}
inline void FreeRunningGameBuffers() {}

// --- Slot saves ------------------------------------------------------------------
// The slot the save screen lists is filled again from a save it made.
inline void RefreshSaveScreenEntry(int32_t /*slot*/) {}

// --- What the shell asks of the game --------------------------------------------
inline void EndSliderDrag() {}
inline bool ConfigScreenOnSoundPage() { return false; }

// --- The input routing ---------------------------------------------------------
// The confirmation dialog: its selection (-1 none, 0 yes, 1 no, 3 cancelled),
// set with its redraw flag; opening one (1 opened), whether it was answered
// at once (the Dialog setting 0; the frame tick's stand-in above), closing
// it with the selection as answer, the button under a point (-1 none).
inline void SetConfirmDialogSelection(int32_t) {}
inline int32_t OpenConfirmDialog(int32_t /*selection*/, int32_t /*type*/) { return 0; }
inline void CloseConfirmDialog() {}
inline int32_t HitTestConfirmDialog(int32_t, int32_t) { return -1; }
inline void ClearSystemMenuHover() {}
inline void CloseSystemMenuFlag() {}
inline void RedrawConfigAspectPage() {}
// The configuration screen on a page (0: as the player left it), opened by
// the script or by the player.
inline void OpenConfigScreen(int32_t /*page*/ = 0, int32_t /*byScript*/ = 0) {}
inline void OpenSaveLoadScreen(int32_t /*load*/, int32_t /*freshOpen*/) {}
inline void OpenShortcutMenu() {}
inline void OpenKeywordEntry(int32_t /*id*/, int32_t /*fromList*/) {}
// Voices and the script's sound effects.
// The mode operand of the blocking movie the script started.

}  // namespace hs::pending
