/*
 * Ends the trail by dropping its particles and running flag; settings and mask stay.
 */
#include "state/fairy_trail.h"

namespace hs {

FairyEffect* g_fairyEffect = nullptr;

void StopFairyEffect() {
    if (!g_fairyEffect) return;
    g_fairyEffect->particles.clear();
    g_fairyEffect->particles.shrink_to_fit();
    g_fairyEffect->running = 0;
}

}  // namespace hs
