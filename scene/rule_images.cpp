/*
 * Keeps the script's rule image as a plane and a name record side by side in the transition state,
 * and turns a rule into the ramp plane that masked blends read. Loading frees first and fills
 * plane and record only after the size check, so a failed load leaves neither. The ramp is a
 * separate system plane that keeps its last contents until BuildRuleRamp next succeeds.
 */
#include "scene/rule_images.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "state/system_planes.h"
#include "state/transition_state.h"

namespace hs {

// ---- Rule images -----------------------------------------------------------

bool IsRulePlane(const MaskPlane& plane) {
    return plane && plane.width == kRuleImageWidth && plane.height == kRuleImageHeight;
}

bool LoadRuleImage(const char* name) {
    FreeRuleImage();
    if (!name || std::strlen(name) >= size_t(kRuleImageNameBytes)) return false;
    const std::string file = std::string(name) + ".msk";
    MaskPlane plane;
    if (!LoadSystemMask(file.c_str(), &plane)) return false;
    if (!IsRulePlane(plane)) {
        std::fprintf(stderr, "rule image %s is %dx%d, not %dx%d\n", file.c_str(), plane.width, plane.height,
                     kRuleImageWidth, kRuleImageHeight);
        return false;
    }
    TransitionState& t = g_transitionState;
    t.rulePlane = std::move(plane);
    t.ruleImage.loaded = 1;
    std::memset(t.ruleImage.name, 0, sizeof t.ruleImage.name);
    std::memcpy(t.ruleImage.name, name, std::strlen(name));
    return true;
}

void FreeRuleImage() {
    TransitionState& t = g_transitionState;
    t.rulePlane = MaskPlane{};
    t.ruleImage = RuleImage{};
}

bool ReloadRuleImage() {
    TransitionState& t = g_transitionState;
    // The plane in memory belongs to the state before the record came back, so it goes even when
    // the new record names no image.
    t.rulePlane = MaskPlane{};
    if (!t.ruleImage.loaded) return true;
    // LoadRuleImage clears the record before it reads its argument, so the name must be copied out
    // first.
    char name[kRuleImageNameBytes];
    std::memcpy(name, t.ruleImage.name, sizeof name);
    name[kRuleImageNameBytes - 1] = '\0';
    return LoadRuleImage(name);
}

const uint8_t* RuleRamp() { return g_systemPlanes.ruleRamp.plane; }

int32_t BuildRuleRamp(int32_t which, const MaskPlane* plane, int32_t level, int32_t inverted) {
    const MaskPlane* rule = plane;
    if (which == 0) rule = g_transitionState.ruleImage.loaded ? &g_transitionState.rulePlane : nullptr;
    if (which == 1) rule = &g_systemPlanes.ruleImage;
    MaskPlane& ramp = g_systemPlanes.ruleRamp;
    if (!rule || !IsRulePlane(*rule) || !IsRulePlane(ramp)) return 0;
    // Every byte of the ramp from one table of the 256 rule values.
    uint8_t table[256];
    for (int32_t r = 0; r < 256; ++r) {
        // At level 300 a rule byte of 100 gives 200, or 145 inverted; from level 510 on every byte
        // gives 255 either way.
        const int32_t v = inverted ? level + r - 255 : level - r;
        table[r] = uint8_t(std::clamp(v, 0, 255));
    }
    const size_t n = size_t(kRuleImageWidth) * size_t(kRuleImageHeight);
    const uint8_t* in = rule->plane;
    uint8_t* out = ramp.plane;
    for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
    return 1;
}

}  // namespace hs
