#include "state/frame_tick.h"

namespace hs {

FrameTickState g_frameTick;

}  // namespace hs
