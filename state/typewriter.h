// What the typewriter keeps between frames.
#pragma once

#include <cstdint>

#include "state/progress_counter.h"

namespace hs {

// Not saved: the text plane's pending work, the frame steps gathered since the last character was revealed
// (one count for the message window, one for the novel page) and the pause
// in force.
struct TypewriterState {
    int32_t windowFrames = 0;
    int32_t novelFrames = 0;
    ProgressCounter pause;
    // The message became complete in the frame now running: it goes on by
    // itself only from the next one.
    int32_t completedThisFrame = 0;
    // A new message clears the text plane in its first frame.
    int32_t clearPlanePending = 0;
    // The whole text area is laid into the window image in the next frame.
    int32_t refreshWholeArea = 0;
    // The reveal passed the message's "%W" character: the tweens waiting on
    // it start once the window has been drawn.
    int32_t tweenTriggerReached = 0;
    void Reset() { *this = TypewriterState(); }
};
extern TypewriterState g_typewriter;

// The typewriter's pause starts over.
void ResetTypewriterPause();

}  // namespace hs
