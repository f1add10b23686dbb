/*
 * Holds the shared clock record and rewinds its cycle counter alone.
 */
#include "state/frame_tick.h"

namespace hs {

FrameTickState g_frameTick;

void ResetClickIconAnimation() { g_frameTick.CycleCounter = 0; }

}  // namespace hs
