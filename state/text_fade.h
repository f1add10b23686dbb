// The text fading in and out: the regions still sweeping towards opaque (or
// away, for the novel page's fade-out) and the pulse of the block after the
// newest text.
#pragma once

#include <cstdint>

#include "platform/surface_slots.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr int32_t kMaxTextFadeRegions = 1024;

struct TextFadeRegion {
    int32_t count = 0;
    int32_t speedMode = 0;  // of the latest region
    int32_t level[kMaxTextFadeRegions] = {};
    int32_t accumulator[kMaxTextFadeRegions] = {};
    Rect rect[kMaxTextFadeRegions] = {};
    int32_t kind[kMaxTextFadeRegions] = {};
    int32_t appearValue[kMaxTextFadeRegions] = {};
    int32_t cellWidth[kMaxTextFadeRegions] = {};
    int32_t cellHeight[kMaxTextFadeRegions] = {};
    uint32_t colour[kMaxTextFadeRegions] = {};  // 0xRRGGBB
    // Every region is finished on the next draw (input that completes the text).
    int32_t FinishAllFades = 0;
    // 500 ms, looping from the start of the program: the pulse of the block.
    ProgressCounter AppearCursorClock;
    // Where the block was last laid, and on which surface: the text under it
    // is laid again before the next pulse, so the block never stays behind.
    Rect appearBlock;
    int32_t appearBlockTarget = -1;
    void Reset();
};
extern TextFadeRegion g_textFade;

}  // namespace hs
