/*
 * Combines the skip modes with the effect skip; an input lock suppresses only the latter.
 */
#include "state/hurry.h"

#include "platform/settings.h"
#include "state/wait_flags.h"

namespace hs {

bool IsHurried() {
    return IsSkipping(g_messageState) || (g_settings.values[kEffectSkip] != 0 && g_waitFlags.inputLock == 0);
}

}  // namespace hs
