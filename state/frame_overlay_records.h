// The records of the decorations drawn over the screen image after the
// scene: the frame overlay (letterbox bars or a framing picture) and the six
// crosshairs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "state/progress_counter.h"

namespace hs {

// Kinds of frame overlay, chosen by script variable 991.
inline constexpr int32_t kFrameOverlayNone = 0;
inline constexpr int32_t kFrameOverlayLetterbox = 1;
inline constexpr int32_t kFrameOverlaySepia = 2;  // "sepfrm", a full-screen frame
inline constexpr int32_t kFrameOverlayTv = 3;     // "tvfrm", a frame of four bands
inline constexpr int32_t kFrameOverlayKindCount = 4;

// Not saved: the variable that chooses it is, and a load sets it again.
struct FrameOverlay {
    int32_t current = 0;
    int32_t previous = 0;   // drawn while fading out to none
    int32_t direction = 0;  // +1 fading in, -1 fading out to none
    int32_t fading = 0;     // the fade is armed or runs
    MaskPlane mask;         // of the framing pictures
    ProgressCounter fadeCounter;
    void Reset() { *this = FrameOverlay{}; }
};

inline constexpr int kCrosshairCount = 6;
struct Crosshair {
    int32_t enabled = 0;
    int32_t ringOn = 0;
    int32_t x = 400;  // the target centre
    int32_t y = 300;
    ProgressCounter moveCounter;  // the 200 ms glide
    int32_t fromX = 0;
    int32_t fromY = 0;
};

struct Crosshairs {
    Crosshair items[kCrosshairCount];
    // Hidden, centred on (400, 300), nothing else set.
    void Reset() { *this = Crosshairs{}; }
};

// Slot saves hold each crosshair's first four words (enabled, ring, x, y),
// little endian, the six in order; reading takes the flags as set or not,
// keeps the centres within reach of the screen and leaves every glide
// stopped.
void Sync(RecordSync& io, Crosshairs& crosshairs);

struct FrameOverlays {
    FrameOverlay overlay;
    Crosshairs crosshairs;
    void Reset();
};
extern FrameOverlays g_frameOverlays;

}  // namespace hs
