/*
 * Clears the timed wait, click wait, input lock and auto pause together, so that none of these
 * holds outlasts the others.
 */
#include "script/wait_flags.h"

namespace hs {

int32_t timerArmed = 0;
int32_t timerExpired = 0;
uint32_t timerStart = 0;
uint32_t timerEnd = 0;
int32_t clickWait = 0;
int32_t inputLock = 0;
int32_t autoPause = 0;
uint32_t autoPauseStart = 0;
int32_t autoPauseDuration = 0;

void ClearWaitFlags() {
    timerArmed = timerExpired = 0;
    timerStart = timerEnd = 0;
    clickWait = inputLock = 0;
    autoPause = 0;
    autoPauseStart = 0;
    autoPauseDuration = 0;
}

}  // namespace hs
