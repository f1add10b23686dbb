// The choice window's record: the skin's entry masks and the plane of the
// entry texts, and the fade of the window in and out.
#pragma once

#include <cstdint>

#include "platform/slot_loaders.h"

namespace hs {

struct ChoiceWindowState {
    // The skin's three entry masks (normal, cursor, chosen) and the plane of
    // the entry texts; empty while no skin is loaded.
    MaskPlane masks[3];
    MaskPlane textPlane;  // 752 x 232
    int32_t loaded = 0;

    int32_t fadeStep = 0;     // 0..20
    int32_t fadeOut = 0;      // direction: 0 in, 1 out
    int32_t fadeRunning = 0;
    int32_t chosenEntry = -1; // the entry lit through the fade-out
    // The whole area is to be drawn again, the texts with it (set when the
    // message text is rebuilt while the menu is open).
    int32_t drawPending = 0;

    // Back to no fade and nothing pending; the skin's pictures stay.
    void Reset();
};
extern ChoiceWindowState g_choiceWindow;

// The whole window is to be drawn again in this frame's last drawing step.
void RequestChoiceRedraw();
bool IsChoiceDrawPending();

}  // namespace hs
