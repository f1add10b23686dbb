/*
 * Clears the transition record in one assignment and syncs its live layers and rule image for slot
 * saves.
 */
#include "state/transition_state.h"

#include <cstring>

namespace hs {

TransitionState g_transitionState;

void TransitionState::Reset() { *this = TransitionState{}; }

// ---- Slot saves ------------------------------------------------------------

void Sync(RecordSync& io, TransitionLiveLayers& live) {
    io.Field(live.overlayActive);
    io.Words(live.live);
}

void Sync(RecordSync& io, RuleImage& rule) {
    io.Field(rule.loaded);
    // Must stay between the flag and the name: call order is the save layout.
    io.Zeros(8);  // buffer, plane
    io.Text(rule.name);
}

}  // namespace hs
