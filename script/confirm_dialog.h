// The yes/no question drawn over the screen at (198, 163): opening it with
// its pictures, its fade, the button under the pointer, and its answer. What
// the answer carries out is done once a frame by the screens' frame step
// (RunConfirmedAction); the question and its waiting action are the record
// g_confirmDialog.
#pragma once

#include <cstdint>

#include "state/confirm_dialog.h"

namespace hs {

// Shows a question of `type` with `selection` highlighted (-1 none). 1 when
// it is shown; 0 when it is not: its pictures could not be loaded (nothing
// is left of them), another question stands open or waits to be carried
// out, or the Dialog setting is off, which answers "yes" at once.
int32_t OpenConfirmDialog(int32_t selection, int32_t type);

// Asks before `action`: the action waits for the answer when the question
// opened or was answered at once, and is dropped otherwise. Nothing changes
// while another question stands. What OpenConfirmDialog returns.
int32_t AskConfirmation(ConfirmedAction action, int32_t selection, int32_t type);
// A screen's question: asked by Decide with "yes" lit, by a click with
// nothing lit and the pointer gliding onto "yes". What AskConfirmation
// returns.
int32_t AskFromScreen(ConfirmedAction action, int32_t type, bool byMouse);
// The load question for slot 1..199, or 200 + n for autosave n.
int32_t AskToLoad(int32_t slot, int32_t selection);
// The overwrite question for the save screen's panel `id` of `page`.
int32_t AskToOverwrite(int32_t page, int32_t id, int32_t selection);

// Frees the question's slots and masks (or the 3D box).
void FreeConfirmDialog();
// Draws the question onto the screen image; while it fades, the fading form,
// which moves on by `steps`.
void DrawConfirmDialog(int32_t steps);
// The button under (x, y): 0 yes, 1 no, -1 none.
int32_t HitTestConfirmDialog(int32_t x, int32_t y);
// The highlight moves to `selection` (3: the question was cancelled).
void SetConfirmDialogSelection(int32_t selection);
// The answer is given: the question fades out and its answer waits.
void CloseConfirmDialog();

}  // namespace hs
