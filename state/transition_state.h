// The screen transition as it is kept: the running one's kind, clock and
// pages, the picture layers drawn again over it, and the script's rule image
// (its name as saves hold it, its plane while loaded), with their one reset
// and the field-by-field form slot saves give them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"

namespace hs {

inline constexpr int kTransitionKindCount = 52;    // kinds 0..51 have a step count
inline constexpr int32_t kTransitionKind3D = 47;   // drawn by the chip layer
inline constexpr int kLiveLayerCount = 6;          // picture layers 1..6
inline constexpr int kRuleImageNameBytes = 16;     // 15 characters and the terminator
inline constexpr int32_t kRuleImageWidth = 800;
inline constexpr int32_t kRuleImageHeight = 600;

// Saved whole in slot saves: which picture layers are drawn again over a
// running transition because they animate.
struct TransitionLiveLayers {
    int32_t overlayActive = 0;
    int32_t live[kLiveLayerCount] = {};  // entry i - 1: picture layer record i
};

// The script's rule image as slot saves hold it; the plane itself lives
// beside it in TransitionState.
struct RuleImage {
    int32_t loaded = 0;
    char name[kRuleImageNameBytes] = {};
};

struct TransitionState {
    int32_t active = 0;
    int32_t step = 0;        // the step drawn last
    int32_t kind = 0;
    int32_t shownPage = 9;
    int32_t backPage = 10;
    uint32_t startTime = 0;  // millisecond clock
    uint32_t duration = 0;   // ms
    uint32_t holdLimit = 0;  // ms; 0 none. Only the script's instruction sets it.
    TransitionLiveLayers liveLayers;
    RuleImage ruleImage;
    MaskPlane rulePlane;     // the script's rule image, 800 x 600, while loaded
    // Game start-up: every field cleared, shown page 9, back page 10, no rule image.
    void Reset();
};
extern TransitionState g_transitionState;

inline bool IsTransitionActive() { return g_transitionState.active != 0; }

// ---- Slot saves ------------------------------------------------------------
void Sync(RecordSync& io, TransitionLiveLayers& live);
// The name ends inside its field; the plane is reloaded by ReloadRuleImage.
void Sync(RecordSync& io, RuleImage& rule);

}  // namespace hs
