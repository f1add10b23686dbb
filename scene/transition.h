// The two full-screen pages (slots 9 and 10): one is shown, the scene is
// composed into the other, and a flip or a finished transition swaps them.
#pragma once

#include <cstdint>

namespace hs {

struct TransitionState {
    int32_t shownPage = 9;
    int32_t backPage = 10;
    // Game start-up: shown page 9, back page 10.
    void Reset();
};
extern TransitionState g_transitionState;

// 10 for 9, else 9.
int32_t OtherPage(int32_t page);
// The back page becomes the shown page and the other page the back page.
void FlipPages();
// One blit-list copy of the shown page onto the screen image (slot 1).
void CopyShownPageToScreen();

}  // namespace hs
