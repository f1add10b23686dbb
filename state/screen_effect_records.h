// The records of what is drawn over the finished screen image: the animated
// full-screen effect, the colour flash and the overlay picture, as slot saves
// hold them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr int32_t kScreenEffectTypeCount = 8;  // 1..8; 0 none
inline constexpr int kJitterTableSize = 256;
// The effect kinds whose counter walks a cycle: it returns to 0 on reaching
// (past, for the shake) these values.
inline constexpr int32_t kInvertCycle = 4;        // type 4
inline constexpr int32_t kJitterCycle = 255;      // type 5
inline constexpr int32_t kShakeLastStep = 11;     // type 6
inline constexpr int32_t kWindowShakeCycle = 8;   // type 7

struct ScreenEffectState {
    int32_t type = 0;
    // Cycles left while positive; -1 for ever (an endless inverting flash
    // alternates -1 and -2); -2 on the row jitter: one jitter only.
    int32_t repeat = 0;
    int32_t counter = 0;    // 15 ms steps, or 4 a step for the wave kinds
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t paramC = 0;
    int32_t paramD = 0;
    int32_t noWait = 0;     // the script does not wait for the effect
    int32_t amplitude = 0;  // the waves' and the haze's current strength
    int32_t jitterTable[kJitterTableSize] = {};
    void Reset() { *this = ScreenEffectState{}; }
};

struct ScreenFlash {
    int32_t active = 0;
    int32_t additive = 0;      // the colour is added, not blended
    uint8_t peakAlpha = 0;     // alpha half way through each pulse
    int32_t unused = 0;
    int32_t alpha = 0;         // this frame's alpha
    int32_t periodTenths = 0;  // pulse period, tenths of a second
    uint32_t colour = 0;       // 0x00BBGGRR
    void Reset() { *this = ScreenFlash{}; }
};

inline constexpr int kOverlayPictureNameBytes = 16;
struct OverlayPicture {
    int32_t shown = 0;
    char name[kOverlayPictureNameBytes] = {};
    int32_t x = 0;  // where it stands now
    int32_t y = 0;
    int32_t width = 0;  // of frame 1
    int32_t height = 0;
    MaskPlane mask;
    int32_t unused = 0;
    int32_t moving = 0;
    int32_t fromX = 0;
    int32_t fromY = 0;
    int32_t toX = 0;
    int32_t toY = 0;
    uint32_t moveDuration = 0;  // ms
    uint32_t moveStart = 0;     // clock at the move's start
    void Reset() { *this = OverlayPicture{}; }
};

// Field by field, little endian; the mask's places are written as 0. What
// reading takes is held to what the drawing can use: an effect type no drawing knows is none,
// the counter stays in the range its type walks (it picks table entries),
// the parameters in the range of the operands they came from, the strength
// of the waves far inside its range, jitter strengths 0..255, the flash's
// alpha 0..255, names re-terminated.
void Sync(RecordSync& io, ScreenEffectState& effect);
void Sync(RecordSync& io, ScreenFlash& flash);
// The mask is not read: the loader loads the picture again by its name.
void Sync(RecordSync& io, OverlayPicture& overlay);

struct ScreenEffects {
    ScreenEffectState effect;
    ScreenFlash flash;
    ProgressCounter flashCounter;  // the flash's pulse; not saved with it
    OverlayPicture overlay;
    void Reset();
};
extern ScreenEffects g_screenEffects;

}  // namespace hs
