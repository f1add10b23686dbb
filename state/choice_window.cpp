/*
 * Resets the fade field by field, because assigning a fresh record would also drop the skin's
 * masks.
 */
#include "state/choice_window.h"

namespace hs {

ChoiceWindowState g_choiceWindow;

void ChoiceWindowState::Reset() {
    fadeStep = 0;
    fadeOut = 0;
    fadeRunning = 0;
    chosenEntry = -1;
    drawPending = 0;
}

void RequestChoiceRedraw() { g_choiceWindow.drawPending = 1; }

bool IsChoiceDrawPending() { return g_choiceWindow.drawPending != 0; }

}  // namespace hs
