// The per-frame update: advances what runs by itself, composes the scene
// when it changed, lays the layers above it over the screen image and hands
// the screen image to the display.
#pragma once

#include <cstdint>

namespace hs {

// Elapsed time in 15 ms steps: at least 1, and the same capped at 8.
struct FrameSteps {
    int32_t steps = 1;
    int32_t cappedSteps = 1;
};
FrameSteps ComputeFrameSteps(uint32_t elapsed);

// The frame's phases, in the order the screens' frame step calls them
// (screens/screen_frame.h), with the system screens drawn between them.
struct FramePass {
    FrameSteps fs;
    // The choice menu's redraw flags as they stood before this frame's effects.
    int32_t choiceRedrawEntries = 0;
    int32_t choiceRedrawWindow = 0;
    int32_t movieMode = 0;
    bool fullScreenMovie = false;  // a blocking movie of modes 1-2 plays
};
// The 3D mode draws and hands out the whole frame (false: the frame is
// done); otherwise a movie playing into a layer steps.
bool BeginFramePass(uint32_t elapsed, FramePass& pass);
// The return wipe from a system screen has ended: the game is composed, the
// pages swapped and the game clock resumes.
void FinishScreenReturn();
// The game picture: movies, transitions, layers, effects, weather, the
// message window and choices, captions.
void ComposeGameFrame(const FramePass& pass, uint32_t elapsed, uint32_t now, int32_t forceSkip);
// The overlay picture over the screens and the menus.
void DrawOverlayPictureStep(uint32_t now);

}  // namespace hs
