#include "state/wait_flags.h"

namespace hs {

WaitFlags g_waitFlags;

}  // namespace hs
