// The fairy trail as it is kept: its settings, the sheet's mask and the
// sprites released so far, each with its life's counter, with the stop that
// clears them. Not saved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/slot_loaders.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr uint32_t kFairyLifeMs = 2000;
inline constexpr uint32_t kFairyDefaultIntervalMs = 15;

struct FairyParticle {
    int32_t alive = 1;
    int32_t x = 0;  // where it starts
    int32_t y = 0;
    ProgressCounter counter;  // its life, after its start offset as delay
};

struct FairyEffect {
    int32_t status = 0;      // 0 ready; -1 the sheet failed to load; -2 its mask
    int32_t running = 0;
    int32_t mirrored = 0;    // every sprite drawn again at 800 - x
    int32_t cell = 0;        // the 8 x 8 cell of the sheet
    uint32_t interval = kFairyDefaultIntervalMs;
    uint32_t life = kFairyLifeMs;
    int32_t points[8] = {};  // (x0, y0) .. (x3, y3)
    int32_t sheetWidth = 0;
    MaskPlane mask;          // "fairy.msk", laid out like the sheet
    std::vector<FairyParticle> particles;
};
// Null before start-up, after shutdown or when it could not be made.
extern FairyEffect* g_fairyEffect;

// Every sprite deleted; the trail stops.
void StopFairyEffect();

}  // namespace hs
