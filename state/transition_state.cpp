#include "state/transition_state.h"

#include <cstring>

namespace hs {

TransitionState g_transitionState;

void TransitionState::Reset() { *this = TransitionState{}; }

// ---- Slot saves ------------------------------------------------------------

void WriteTransitionLiveLayers(ByteWriter& out, const TransitionLiveLayers& live) {
    out.i32(live.overlayActive);
    for (int32_t v : live.live) out.i32(v);
}

bool ReadTransitionLiveLayers(ByteReader& in, TransitionLiveLayers& live) {
    TransitionLiveLayers r;
    r.overlayActive = in.i32();
    for (int32_t& v : r.live) v = in.i32();
    if (!in.ok()) return false;
    live = r;
    return true;
}

void WriteRuleImage(ByteWriter& out, const RuleImage& rule) {
    out.i32(rule.loaded);
    out.u32(0);  // buffer
    out.u32(0);  // plane
    char name[kRuleImageNameBytes] = {};
    std::memcpy(name, rule.name, sizeof name - 1);
    out.bytes(name, sizeof name);
}

bool ReadRuleImage(ByteReader& in, RuleImage& rule) {
    RuleImage r;
    r.loaded = in.i32();
    in.skip(8);
    in.bytes(r.name, sizeof r.name);
    r.name[kRuleImageNameBytes - 1] = '\0';
    if (!in.ok()) return false;
    rule = r;
    return true;
}

}  // namespace hs
