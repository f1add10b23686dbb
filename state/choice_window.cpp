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

}  // namespace hs
